// A real-time clock on the I2C bus, after the DS1307 data sheet:
//
// - Registers 00h-07h: seconds (bit 7 CH, the clock halt), minutes, hours
//   (bit 6 set: 12-hour mode, bit 5 PM), day of the week (1-7), date, month,
//   year (00-99), control; 08h-3Fh are 56 bytes of RAM. All in BCD.
// - A write: the register pointer, then bytes from there on; a read: bytes
//   from the pointer on. The pointer rolls over from 3Fh to 00h.
// - The time registers are copied to a buffer at each START, so a read
//   sees one instant; writing the seconds restarts the second under way.
// - CH set stops the clock where it is; cleared, it counts on.
//
// It counts in chip time from `start` (the host's local time at start-up
// unless given); 2000-2099, with every fourth year a leap year.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "vboard/board/board.h"
#include "vboard/board/bus_parts.h"

namespace vboard::board {
namespace {

constexpr uint8_t ch_bit = 0x80, mode_12 = 0x40, pm_bit = 0x20;

int from_bcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }
uint8_t to_bcd(int v) { return uint8_t((v / 10) << 4 | v % 10); }

int days_in(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
}

// Day of the week, 1 = Sunday (the data sheet leaves it to the user).
int weekday(int year, int month, int day) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = 2000 + year - (month < 3);
  return (y + y / 4 - y / 100 + y / 400 + t[(month + 11) % 12] + day) % 7 + 1;
}

class Rtc final : public BusPart, public periph::I2cPart {
 public:
  Rtc(const Part& part, uint64_t clock_hz) : BusPart(part.name), address_(uint8_t(part.address)), hz_(clock_hz) {
    const std::vector<uint8_t>& s = part.contents;  // year month day hour minute second
    regs_[0] = to_bcd(s[5]);
    regs_[1] = to_bcd(s[4]);
    regs_[2] = to_bcd(s[3]);
    regs_[3] = uint8_t(weekday(s[0], s[1], s[2]));
    regs_[4] = to_bcd(s[2]);
    regs_[5] = to_bcd(s[1]);
    regs_[6] = to_bcd(s[0]);
  }

  periph::I2cPart* on_i2c() override { return this; }
  bool answers(uint8_t address) const override { return address == address_; }

  bool select(uint8_t, bool read, periph::Time t) override {
    catch_up(t);
    for (int i = 0; i < 8; ++i) shown_[i] = regs_[i];
    first_ = !read;
    return true;
  }
  bool receive(uint8_t byte, periph::Time t) override {
    if (first_) {
      pointer_ = byte & 0x3F;
      first_ = false;
      return true;
    }
    catch_up(t);
    if (pointer_ == 0) tick_at_ = t;  // writing the seconds restarts the second
    regs_[pointer_] = byte;
    if (pointer_ < 8) shown_[pointer_] = byte;
    pointer_ = (pointer_ + 1) & 0x3F;
    return true;
  }
  uint8_t send(periph::Time) override {
    uint8_t byte = pointer_ < 8 ? shown_[pointer_] : regs_[pointer_];
    pointer_ = (pointer_ + 1) & 0x3F;
    return byte;
  }
  void stop(periph::Time) override {}

  // The registers now (for tests and the display).
  const uint8_t* registers(periph::Time t) {
    catch_up(t);
    return regs_;
  }

 private:
  bool halted() const { return regs_[0] & ch_bit; }

  void catch_up(periph::Time t) {
    if (halted()) {
      tick_at_ = t;
      return;
    }
    while (t >= tick_at_ + hz_) {
      tick_at_ += hz_;
      add_second();
    }
  }

  void add_second() {
    int s = from_bcd(regs_[0] & 0x7F) + 1;
    if (s < 60) return void(regs_[0] = to_bcd(s));
    regs_[0] = 0;
    int m = from_bcd(regs_[1]) + 1;
    if (m < 60) return void(regs_[1] = to_bcd(m));
    regs_[1] = 0;
    if (!add_hour()) return;
    regs_[3] = uint8_t(regs_[3] % 7 + 1);
    int year = from_bcd(regs_[6]), month = from_bcd(regs_[5]), day = from_bcd(regs_[4]) + 1;
    if (day <= days_in(month, year)) return void(regs_[4] = to_bcd(day));
    regs_[4] = 1;
    if (++month <= 12) return void(regs_[5] = to_bcd(month));
    regs_[5] = 1;
    regs_[6] = to_bcd((year + 1) % 100);
  }

  // True when the day turns.
  bool add_hour() {
    uint8_t h = regs_[2];
    if (!(h & mode_12)) {
      int hour = from_bcd(h & 0x3F) + 1;
      regs_[2] = to_bcd(hour % 24);
      return hour == 24;
    }
    int hour = from_bcd(h & 0x1F);
    bool pm = h & pm_bit;
    if (hour == 11) pm = !pm;  // 11 -> 12 turns AM and PM
    hour = hour % 12 + 1;
    regs_[2] = uint8_t(mode_12 | (pm ? pm_bit : 0) | to_bcd(hour));
    return hour == 12 && !pm;  // 11 PM -> 12 AM
  }

  uint8_t address_;
  uint64_t hz_;
  uint8_t regs_[64] = {};
  uint8_t shown_[8] = {};
  periph::Time tick_at_ = 0;  // the current second began here
  int pointer_ = 0;
  bool first_ = false;        // the next byte written is the pointer
};

bool read_start(const std::string& date, const std::string& time, std::vector<uint8_t>& fields) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char extra = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &extra) != 3 ||
      std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &extra) != 3)
    return false;
  if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > days_in(mo, y - 2000) || h > 23 || mi > 59 ||
      s > 59 || h < 0 || mi < 0 || s < 0)
    return false;
  fields = {uint8_t(y - 2000), uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), uint8_t(s)};
  return true;
}

void host_time(std::vector<uint8_t>& fields) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  int year = local.tm_year + 1900;
  if (year < 2000 || year > 2099) year = 2000;
  fields = {uint8_t(year - 2000), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday), uint8_t(local.tm_hour),
            uint8_t(local.tm_min), uint8_t(std::min(local.tm_sec, 59))};
}

}  // namespace

std::string read_rtc(const std::vector<Word>& w, Part& part) {
  if (w.size() != 3 && !(w.size() == 6 && w[3].text == "start"))
    return "rtc takes NAME ADDRESS [start YYYY-MM-DD HH:MM:SS] (rtc CLOCK 0x68)";
  uint64_t address = 0;
  if (!read_number(w[2].text, 0x7F, address) || address < 0x08 || address > 0x77)
    return "'" + w[2].text + "' is not a 7-bit I2C address (0x08 ... 0x77)";
  part.address = int(address);
  if (w.size() == 3) {
    host_time(part.contents);
    return "";
  }
  if (!read_start(w[4].text, w[5].text, part.contents))
    return "'" + w[4].text + " " + w[5].text + "' is not a time from 2000 to 2099 (2026-12-31 23:59:58)";
  return "";
}

std::unique_ptr<BusPart> make_rtc(const Part& part, uint64_t clock_hz) {
  return std::make_unique<Rtc>(part, clock_hz);
}

}  // namespace vboard::board
