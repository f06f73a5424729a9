// A 24Cxx-style serial EEPROM on the I2C bus, after the makers' data sheets
// of the 24C02 ... 24C512 (e.g. Microchip 24LC256, Atmel AT24C02):
//
// - Parts up to 2 KB take one address byte; 512 B to 2 KB answer at 2, 4 or
//   8 consecutive device addresses whose low bits select the 256-byte
//   block (24C04/08/16). From 4 KB on, two address bytes, high byte first.
// - A write: address byte(s), then data bytes into the page buffer; the
//   address rolls over within the page, so a 9th byte to an 8-byte page
//   overwrites the first. STOP starts the internal write cycle (5 ms, the
//   data sheets' maximum tWR); until it ends the part does not acknowledge
//   its address, which is what acknowledge polling looks for. A write with
//   only the address (the "dummy write" before a random read) sets the
//   address counter and starts no cycle.
// - A read returns the byte at the address counter and moves it on, rolling
//   over from the last byte of the memory to the first (sequential read).
//
// With `file F`, the contents come from F (all 0xFF when F does not exist;
// a file of another length is refused) and go back to it at the end of a run.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "vboard/board/board.h"
#include "vboard/board/bus_parts.h"
#include "vboard/board/expectations.h"

namespace vboard::board {
namespace {

constexpr double write_cycle_seconds = 0.005;

int page_size(int size) {
  if (size <= 256) return 8;
  if (size <= 2048) return 16;
  if (size <= 8192) return 32;
  if (size <= 32768) return 64;
  return 128;
}

class Eeprom24 final : public BusPart, public periph::I2cPart {
 public:
  Eeprom24(const Part& part, uint64_t clock_hz)
      : BusPart(part.name), base_(uint8_t(part.address)), blocks_(i2c_address_count(part)), file_(part.file),
        memory_(part.contents), page_(page_size(part.size)),
        write_cycle_(periph::Time(write_cycle_seconds * double(clock_hz))) {
    if (memory_.size() != size_t(part.size)) memory_.assign(size_t(part.size), 0xFF);
  }

  periph::I2cPart* on_i2c() override { return this; }
  const std::vector<uint8_t>* memory() const override { return &memory_; }

  bool answers(uint8_t address) const override { return address >= base_ && address < base_ + blocks_; }

  bool select(uint8_t address, bool read, periph::Time t) override {
    if (t < busy_until_) return false;  // in its write cycle
    block_ = address - base_;
    writing_ = !read;
    address_bytes_ = 0;
    pending_.clear();
    return true;
  }

  bool receive(uint8_t byte, periph::Time) override {
    if (!writing_) return false;
    if (address_bytes_ < address_size()) {
      take_address(byte);
      return true;
    }
    size_t page_base = counter_ - counter_ % page_;
    pending_.push_back({counter_, byte});
    counter_ = page_base + (counter_ + 1) % page_;
    return true;
  }

  uint8_t send(periph::Time) override {
    uint8_t byte = memory_[counter_];
    counter_ = (counter_ + 1) % memory_.size();
    return byte;
  }

  void stop(periph::Time t) override {
    if (writing_ && !pending_.empty()) {
      for (auto [at, byte] : pending_) memory_[at] = byte;  // later bytes win: the page buffer's overwrite
      busy_until_ = t + write_cycle_;
    }
    writing_ = false;
    pending_.clear();
  }

  std::string save() override { return save_eeprom_file(file_, memory_, name()); }

 private:
  int address_size() const { return memory_.size() > 2048 ? 2 : 1; }

  void take_address(uint8_t byte) {
    if (address_size() == 1) {
      counter_ = (size_t(block_) * 256 + byte) % memory_.size();
    } else if (address_bytes_ == 0) {
      counter_ = size_t(byte) << 8;
    } else {
      counter_ = (counter_ | byte) % memory_.size();
    }
    ++address_bytes_;
  }

  uint8_t base_;
  int blocks_;
  std::string file_;
  std::vector<uint8_t> memory_;
  size_t page_;
  periph::Time write_cycle_;
  periph::Time busy_until_ = 0;
  size_t counter_ = 0;      // the address counter
  int block_ = 0;
  int address_bytes_ = 0;
  bool writing_ = false;
  std::vector<std::pair<size_t, uint8_t>> pending_;  // the page buffer, in order
};

}  // namespace

std::string load_eeprom_file(Part& part) {
  std::ifstream in(part.file, std::ios::binary);
  if (!in) {
    part.contents.assign(size_t(part.size), 0xFF);  // a new part
    return "";
  }
  part.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (part.contents.size() != size_t(part.size))
    return part.file + " holds " + std::to_string(part.contents.size()) + " bytes, not " + part.name + "'s " +
           std::to_string(part.size);
  return "";
}

std::string save_eeprom_file(const std::string& file, const std::vector<uint8_t>& memory, const std::string& name) {
  if (file.empty()) return "";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(memory.data()), std::streamsize(memory.size()));
  out.close();
  return out ? "" : "cannot write " + file + " (" + name + "'s contents)";
}

namespace {

bool hex_bytes(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.empty() || text.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint64_t v = 0;
    if (!read_number("0x" + text.substr(i, 2), 0xFF, v)) return false;
    bytes.push_back(uint8_t(v));
  }
  return true;
}

std::string hex_text(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < count; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return text;
}

}  // namespace

bool on_i2c_bus(const Part& part) { return part.kind == PartKind::eeprom24 || part.kind == PartKind::rtc; }

int i2c_address_count(const Part& part) {
  return part.kind == PartKind::eeprom24 && part.size > 256 && part.size <= 2048 ? part.size / 256 : 1;
}

std::string read_eeprom24(const std::vector<Word>& w, Part& part) {
  if (w.size() != 4 && !(w.size() == 6 && w[4].text == "file"))
    return "eeprom24 takes NAME ADDRESS SIZE [file F] (eeprom24 E1 0x50 256)";
  uint64_t address = 0, size = 0;
  if (!read_number(w[2].text, 0x7F, address) || address < 0x08 || address > 0x77)
    return "'" + w[2].text + "' is not a 7-bit I2C address (0x08 ... 0x77)";
  if (!read_number(w[3].text, 65536, size) || size < 128 || (size & (size - 1)))
    return "'" + w[3].text + "' is not an EEPROM size (128, 256, ... 65536 bytes)";
  part.address = int(address);
  part.size = int(size);
  int count = i2c_address_count(part);
  if (part.address % count)
    return "a " + std::to_string(size) + "-byte eeprom24 answers at " + std::to_string(count) +
           " addresses: give one that is a multiple of " + std::to_string(count);
  if (w.size() == 6) {
    part.file = w[5].text;
    return load_eeprom_file(part);
  }
  part.contents.assign(size_t(size), 0xFF);
  return "";
}

std::unique_ptr<BusPart> make_eeprom24(const Part& part, uint64_t clock_hz) {
  return std::make_unique<Eeprom24>(part, clock_hz);
}

std::string read_expect_eeprom(const std::vector<Word>& w, const BoardFile& board, Step& step) {
  uint64_t address = 0;
  if (w.size() != 3 || !read_number(w[1].text, 0xFFFF, address) || !hex_bytes(w[2].text, step.bytes))
    return "expect eeprom takes a name, an address and hex bytes (expect eeprom E1 0x10 41424344)";
  const Part* part = named_part(board, w[0].text);
  if (!part || (part->kind != PartKind::eeprom24 && part->kind != PartKind::spi_eeprom))
    return "the board has no EEPROM (eeprom24, spi-eeprom) named " + w[0].text;
  if (address + step.bytes.size() > size_t(part->size))
    return "the bytes run past the end of " + part->name + " (" + std::to_string(part->size) + " bytes)";
  step.name = part->name;
  step.address = uint32_t(address);
  return "";
}

std::string eeprom_found(const Step& step, Stage& stage) {
  const BusPart* model = bus_model(stage.board, step.name);
  if (!model || !model->memory()) return "nothing (the board was not attached)";
  const auto& memory = *model->memory();
  std::string got = hex_text(memory.data() + step.address, step.bytes.size());
  return got == hex_text(step.bytes.data(), step.bytes.size()) ? "" : got;
}

std::string eeprom_wanted(const Step& step) {
  char at[16];
  std::snprintf(at, sizeof at, "0x%02X", unsigned(step.address));
  return "eeprom " + step.name + " " + at + " " + hex_text(step.bytes.data(), step.bytes.size());
}

}  // namespace vboard::board
