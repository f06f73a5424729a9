// The board's parts on the chip's buses: their lines in the board file, the
// models at work on a run, and what a scenario checks of them.
//
//   eeprom24 NAME ADDRESS SIZE [file F]     an I2C EEPROM (eeprom24.cpp)
//   rtc NAME ADDRESS [start YYYY-MM-DD HH:MM:SS]  an I2C clock (rtc.cpp)
//   spi-eeprom NAME SS=PIN SIZE [file F]    an SPI EEPROM (spi_eeprom.cpp)
//   lcd NAME RS=PIN [RW=PIN] E=PIN D4=PIN ... D7=PIN [D0=PIN ... D3=PIN] [16x2|20x4]
//                                           an HD44780 LCD on GPIO pins (lcd.cpp)
//   sevenseg NAME a=PIN ... g=PIN [dp=PIN] [digit=PIN] [common-anode]
//                                           a 7-segment digit (sevenseg.cpp)
//
// A part's line is read by its kind's reader (bus_lines.h); attach_board
// puts the models on the chip's buses, save_board writes what they keep in
// files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vboard/board/board_file.h"
#include "vboard/board/bus_lines.h"
#include "vboard/board/steps.h"
#include "vboard/board/words.h"
#include "vboard/periph/i2c.h"

namespace vboard {
struct Chip;
}

namespace vboard::board {

struct Board;
struct Stage;

// A model of a part on a bus, by its name in the board file.
class BusPart {
 public:
  explicit BusPart(std::string name) : name_(std::move(name)) {}
  virtual ~BusPart() = default;
  const std::string& name() const { return name_; }
  virtual periph::I2cPart* on_i2c() { return nullptr; }
  // An EEPROM's contents, for `expect eeprom`.
  virtual const std::vector<uint8_t>* memory() const { return nullptr; }
  // Writes its file at the end of a run; "" or the reason.
  virtual std::string save() { return ""; }
  // Counts what it shows changing (an LCD's characters, a digit's
  // segments): while the count stands, the console redraws nothing.
  uint64_t changes() const { return changes_; }

 protected:
  void changed() { ++changes_; }

 private:
  std::string name_;
  uint64_t changes_ = 0;
};

std::unique_ptr<BusPart> make_eeprom24(const Part& part, uint64_t clock_hz);
std::unique_ptr<BusPart> make_rtc(const Part& part, uint64_t clock_hz);
// The LCD listens to the chip's pins and drives its data lines on reads.
std::unique_ptr<BusPart> make_lcd(const Part& part, Chip& chip);
std::unique_ptr<BusPart> make_sevenseg(const Part& part, Chip& chip);
// The SPI EEPROM listens to SCK and its SS pin and drives MISO.
std::unique_ptr<BusPart> make_spi_eeprom(const Part& part, Chip& chip);

// An EEPROM's file: its contents when the board is read (all FFh when it
// does not exist yet, refused when of another length than the part) ...
std::string load_eeprom_file(Part& part);
// ... and written at the end of a run; "" or the reason.
std::string save_eeprom_file(const std::string& file, const std::vector<uint8_t>& memory, const std::string& name);

// What the console shows of them (display.cpp): an LCD's rows as its
// screen shows them, each as wide as the screen; the characters of a
// sevenseg and the digits sharing its segment lines, as `expect digits`
// reads them.
std::vector<std::string> lcd_rows(const BusPart& lcd);
std::string digits_shown(const Board& board, const Part& first);
bool first_of_digits(const BoardFile& board, const Part& part);

// The rows of `expect eeprom` (expectations.cpp lists them).
std::string read_expect_eeprom(const std::vector<Word>& w, const BoardFile& board, Step& step);
std::string eeprom_found(const Step& step, Stage& stage);
std::string eeprom_wanted(const Step& step);
std::string read_expect_lcd(const std::vector<Word>& w, const BoardFile& board, Step& step);
std::string lcd_found(const Step& step, Stage& stage);
std::string lcd_wanted(const Step& step);
std::string read_expect_digits(const std::vector<Word>& w, const BoardFile& board, Step& step);
std::string digits_found(const Step& step, Stage& stage);
std::string digits_wanted(const Step& step);

}  // namespace vboard::board
