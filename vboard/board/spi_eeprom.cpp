// A 25xx-style serial EEPROM on the SPI bus, after the makers' data sheets
// of the 25AA010 ... 25LC1024 and AT25010 ... AT25512 (SPI modes 0 and 3):
//
// - The part is selected while its SS pin is low. It samples MOSI on the
//   rising edges of SCK and shifts its output out on MISO on the falling
//   ones, most significant bit first; MISO floats while it has nothing to
//   send (and while it is not selected). Deselected, it forgets a command.
// - The first byte is the instruction: READ 03h, WRITE 02h, WREN 06h, WRDI
//   04h, RDSR 05h, WRSR 01h. Addresses follow READ and WRITE in one byte up
//   to 256 bytes, two up to 64 KB, three above; a 512-byte part takes one
//   byte and the ninth address bit in bit 3 of the instruction.
// - READ sends the bytes from the address on, rolling over from the last
//   byte of the memory to the first. RDSR sends the status register (again
//   and again while selected): WPEN (bit 7), BP1 BP0 (bits 3-2, the upper
//   quarter, half or all of the memory protected), WEL (bit 1), WIP (bit 0).
// - WREN sets the write enable latch, WRDI clears it; each counts once SS
//   goes high after its eight bits. WRITE and WRSR need the latch. A WRITE's
//   bytes go into the page at the address, rolling over within the page, and
//   are written when SS goes high right after a whole byte (else the write
//   is dropped); WRSR takes WPEN, BP1 and BP0. The write cycle then takes
//   5 ms (the data sheets' maximum tWC), during which WIP reads 1, only RDSR
//   is taken, and at whose end the latch clears.
//
// With `file F`, the contents come from F (all FFh when F does not exist; a
// file of another length is refused) and go back to it at the end of a run.
// The status register's bits are not kept.
#include <algorithm>

#include "vboard/board/board.h"
#include "vboard/board/bus_parts.h"

namespace vboard::board {
namespace {

constexpr double write_cycle_seconds = 0.005;
constexpr uint8_t wrsr = 0x01, write = 0x02, read = 0x03, wrdi = 0x04, rdsr = 0x05, wren = 0x06;
constexpr uint8_t wip = 0x01, wel = 0x02, kept_status = 0x8C;

int page_size(int size) {
  if (size <= 2048) return 16;
  if (size <= 8192) return 32;
  if (size <= 32768) return 64;
  if (size <= 65536) return 128;
  return 256;
}

int address_bytes(int size) { return size <= 512 ? 1 : size <= 65536 ? 2 : 3; }

int pin_of(const char* line) {
  const periph::AlternateFunction& f = periph::alternate_function("spi", line);
  return f.port * 8 + f.bit;
}

class SpiEeprom final : public BusPart {
 public:
  SpiEeprom(const Part& part, Chip& chip)
      : BusPart(part.name), gpio_(chip.periph->p.gpio), ss_(part.port * 8 + part.bit), file_(part.file),
        memory_(part.contents), page_(page_size(part.size)), address_bytes_(address_bytes(part.size)),
        write_cycle_(periph::Time(write_cycle_seconds * double(chip.periph->p.clock_hz))) {
    if (memory_.size() != size_t(part.size)) memory_.assign(size_t(part.size), 0xFF);
    gpio_.listeners.push_back({this, on_pin});
  }

  const std::vector<uint8_t>* memory() const override { return &memory_; }
  std::string save() override { return save_eeprom_file(file_, memory_, name()); }

 private:
  static void on_pin(void* context, int port, int bit, bool high, periph::Time t) {
    auto& rom = *static_cast<SpiEeprom*>(context);
    int pin = port * 8 + bit;
    if (pin == rom.ss_) {
      if (high) rom.deselect(t);
      else rom.select();
    } else if (pin == rom.sck_ && rom.selected_) {
      if (high) rom.rising(t);
      else rom.falling(t);
    }
  }

  bool level(int pin) const { return periph::pin_level(gpio_, pin / 8, pin % 8); }

  void select() {
    selected_ = true;
    bits_ = bytes_ = 0;
    command_ = 0;
    address_ = 0;
    sending_ = false;
    pending_.clear();
    has_status_ = false;
  }

  void deselect(periph::Time t) {
    if (!selected_) return;
    selected_ = false;
    periph::gpio_release_external(gpio_, miso_ / 8, miso_ % 8, t);
    finish(t);
  }

  void rising(periph::Time t) {
    in_ = uint8_t(in_ << 1 | level(mosi_));
    if (++bits_ % 8 == 0) take(in_, t);
  }

  // The next bit goes out; at a byte's start, the next byte to send.
  void falling(periph::Time t) {
    int at = bits_ % 8;
    if (at == 0) next_out(t);
    if (sending_)
      periph::gpio_set_external(gpio_, miso_ / 8, miso_ % 8, (out_ >> (7 - at)) & 1, t);
    else
      periph::gpio_release_external(gpio_, miso_ / 8, miso_ % 8, t);
  }

  void next_out(periph::Time t) {
    sending_ = false;
    if (command_ == rdsr && bytes_ >= 1) {
      out_ = status(t);
      sending_ = true;
    } else if (command_ == read && bytes_ >= 1 + address_bytes_) {
      out_ = memory_[counter_];
      counter_ = (counter_ + 1) % memory_.size();
      sending_ = true;
    }
  }

  void take(uint8_t byte, periph::Time t) {
    if (++bytes_ == 1) return take_instruction(byte, t);
    bool addressing = bytes_ <= 1 + address_bytes_;
    if ((command_ == read || command_ == write) && addressing) {
      address_ = address_ << 8 | byte;
      if (bytes_ == 1 + address_bytes_) counter_ = address_ % memory_.size();
    } else if (command_ == write) {
      size_t page_base = counter_ - counter_ % page_;
      pending_.push_back({counter_, byte});
      counter_ = page_base + (counter_ + 1) % page_;
    } else if (command_ == wrsr && bytes_ == 2) {
      new_status_ = byte;
      has_status_ = true;
    }
  }

  // A 512-byte part's READ and WRITE carry the ninth address bit in bit 3.
  void take_instruction(uint8_t byte, periph::Time t) {
    uint8_t op = byte;
    if (memory_.size() == 512 && ((byte & 0xF7) == read || (byte & 0xF7) == write)) {
      op = byte & 0xF7;
      address_ = (byte >> 3) & 1;
    }
    bool known = op == read || op == write || op == wren || op == wrdi || op == rdsr || op == wrsr;
    command_ = known && (!busy(t) || op == rdsr) ? op : 0;
  }

  // SS high: what the command asked for takes effect.
  void finish(periph::Time t) {
    bool whole = bits_ % 8 == 0;
    settle(t);
    if (!whole) return;
    if (command_ == wren && bytes_ == 1) wel_ = true;
    if (command_ == wrdi && bytes_ == 1) wel_ = false;
    if (command_ == write && wel_ && !pending_.empty()) {
      for (auto [at, byte] : pending_)
        if (!protected_at(at)) memory_[at] = byte;  // later bytes win: the page buffer's roll-over
      busy_until_ = t + write_cycle_;
    }
    if (command_ == wrsr && wel_ && has_status_) {
      status_ = new_status_ & kept_status;
      busy_until_ = t + write_cycle_;
    }
  }

  bool protected_at(size_t at) const {
    switch ((status_ >> 2) & 3) {
      case 1: return at >= memory_.size() / 4 * 3;
      case 2: return at >= memory_.size() / 2;
      case 3: return true;
      default: return false;
    }
  }

  // The write cycle's end clears WIP and the latch.
  void settle(periph::Time t) {
    if (busy_until_ && t >= busy_until_) {
      busy_until_ = 0;
      wel_ = false;
    }
  }
  bool busy(periph::Time t) {
    settle(t);
    return busy_until_ != 0;
  }
  uint8_t status(periph::Time t) { return uint8_t(status_ | (wel_ ? wel : 0) | (busy(t) ? wip : 0)); }

  const int sck_ = pin_of("SCK"), mosi_ = pin_of("MOSI"), miso_ = pin_of("MISO");
  periph::Gpio& gpio_;
  int ss_;
  std::string file_;
  std::vector<uint8_t> memory_;
  size_t page_;
  int address_bytes_;
  periph::Time write_cycle_;
  periph::Time busy_until_ = 0;
  bool selected_ = false, wel_ = false, sending_ = false, has_status_ = false;
  int bits_ = 0, bytes_ = 0;
  uint8_t in_ = 0, out_ = 0, command_ = 0, status_ = 0, new_status_ = 0;
  size_t address_ = 0, counter_ = 0;
  std::vector<std::pair<size_t, uint8_t>> pending_;  // the page buffer, in order
};

}  // namespace

bool on_spi_bus(const Part& part) { return part.kind == PartKind::spi_eeprom; }

std::string read_spi_eeprom(const std::vector<Word>& w, Part& part) {
  const char* usage = "spi-eeprom takes NAME SS=PIN SIZE [file F] (spi-eeprom R1 SS=PC2 8192)";
  bool has_ss = false, has_size = false;
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string& word = w[i].text;
    if (word.rfind("SS=", 0) == 0) {
      if (has_ss) return "spi-eeprom's SS is given twice";
      if (!read_pin(word.substr(3), part.port, part.bit)) return "the chip has no pin '" + word.substr(3) + "' (PA0 ... PH3)";
      has_ss = true;
    } else if (word == "file" && i + 1 < w.size() && part.file.empty()) {
      part.file = w[++i].text;
    } else if (uint64_t size = 0; !has_size && read_number(word, 131072, size)) {
      if (size < 128 || (size & (size - 1))) return "'" + word + "' is not an SPI EEPROM size (128, 256, ... 131072 bytes)";
      part.size = int(size);
      has_size = true;
    } else {
      return usage;
    }
  }
  if (!has_ss) return "an SPI part needs SS=PIN, the pin that selects it (spi-eeprom R1 SS=PC2 8192)";
  if (!has_size) return usage;
  for (const char* line : {"SCK", "MOSI", "MISO"})
    if (part.port * 8 + part.bit == pin_of(line))
      return pin_name(part.port, part.bit) + " is the SPI bus's " + line + ": SS needs a pin of its own";
  if (!part.file.empty()) return load_eeprom_file(part);
  part.contents.assign(size_t(part.size), 0xFF);
  return "";
}

std::unique_ptr<BusPart> make_spi_eeprom(const Part& part, Chip& chip) {
  return std::make_unique<SpiEeprom>(part, chip);
}

}  // namespace vboard::board
