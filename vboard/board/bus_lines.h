// The lines of the board file that name parts on the chip's buses, read
// for board_file.cpp by the parts' own files (eeprom24.cpp ...). Part is
// only named here, so that the parts may know the board file.
#pragma once

#include <string>
#include <vector>

#include "vboard/board/words.h"

namespace vboard::board {

struct Part;

// Is this part on the I2C bus (it takes SCL and SDA)?
bool on_i2c_bus(const Part& part);
// The 7-bit addresses it answers at: [first, first + count).
int i2c_address_count(const Part& part);

// Is this part on the SPI bus (it takes SCK, MOSI and MISO, and its SS pin)?
bool on_spi_bus(const Part& part);

// The readers of the lines: w are the line's words; "" or the reason.
std::string read_eeprom24(const std::vector<Word>& w, Part& part);
std::string read_rtc(const std::vector<Word>& w, Part& part);
std::string read_spi_eeprom(const std::vector<Word>& w, Part& part);
std::string read_lcd(const std::vector<Word>& w, Part& part);
std::string read_sevenseg(const std::vector<Word>& w, Part& part);
// Two multiplexed digits on the same segment lines (and their own selects).
bool shares_segments(const Part& a, const Part& b);

}  // namespace vboard::board
