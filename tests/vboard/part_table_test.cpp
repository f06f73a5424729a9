// The board and the part's register table agree: every address the board
// models has the register of that meaning in the table, the bits the models
// test are the table's fields, and after a reset the models read the table's
// reset values. Once the board takes its names from the table, the lists
// below shrink to what the models still spell themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "part/part.h"
#include "periph_board.h"
#include "vboard/cpu/cpu.h"
#include "vboard/ocd_chip.h"
#include "vboard/periph/peripherals.h"

namespace vboard::periph {
namespace {

struct Named {
  uint16_t address;
  std::string name;
};

std::vector<Named> modelled_addresses() {
  std::vector<Named> list;
  for (int t = 0; t < 4; ++t) {
    std::string p = "T" + std::to_string(t);
    for (auto [offset, suffix] : {std::pair{timer_high, "H"}, {timer_low, "L"}, {timer_reload_high, "RH"},
                                  {timer_reload_low, "RL"}, {timer_pwm_high, "PWMH"},
                                  {timer_pwm_low, "PWML"}, {timer_ctl, "CTL"}})
      list.push_back({uint16_t(timer_base(t) + offset), p + suffix});
  }
  for (int u = 0; u < 2; ++u) {
    std::string p = "U" + std::to_string(u);
    for (auto [offset, suffix] : {std::pair{uart_data, "TXD"}, {uart_stat0, "STAT0"}, {uart_ctl0, "CTL0"},
                                  {uart_ctl1, "CTL1"}, {uart_stat1, "STAT1"}, {uart_addr, "ADDR"},
                                  {uart_brh, "BRH"}, {uart_brl, "BRL"}})
      list.push_back({uint16_t(uart_base(u) + offset), p + suffix});
  }
  for (int port = 0; port < port_count; ++port) {
    std::string p = std::string("P") + char('A' + port);
    for (auto [offset, suffix] :
         {std::pair{reg_addr, "ADDR"}, {reg_ctl, "CTL"}, {reg_in, "IN"}, {reg_out, "OUT"}})
      list.push_back({port_address(port, offset), p + suffix});
  }
  using namespace ez8;
  const Named others[] = {
      {wdt_ctl, "WDTCTL"},     {wdt_upper, "WDTU"},     {wdt_high, "WDTH"},       {wdt_low, "WDTL"},
      {adc_ctl, "ADCCTL"},     {adc_high, "ADCD_H"},    {adc_low, "ADCD_L"},
      {i2c_data, "I2CDATA"},   {i2c_stat, "I2CSTAT"},   {i2c_ctl, "I2CCTL"},     {i2c_brh, "I2CBRH"},
      {i2c_brl, "I2CBRL"},     {i2c_dst, "I2CDST"},     {i2c_diag, "I2CDIAG"},
      {spi_data, "SPIDATA"},   {spi_ctl, "SPICTL"},     {spi_stat, "SPISTAT"},   {spi_mode, "SPIMODE"},
      {spi_dst, "SPIDST"},     {spi_brh, "SPIBRH"},     {spi_brl, "SPIBRL"},
      {reg_irq0, "IRQ0"},      {reg_irq0enh, "IRQ0ENH"}, {reg_irq0enl, "IRQ0ENL"}, {reg_irq1, "IRQ1"},
      {reg_irq1enh, "IRQ1ENH"}, {reg_irq1enl, "IRQ1ENL"}, {reg_irq2, "IRQ2"},      {reg_irq2enh, "IRQ2ENH"},
      {reg_irq2enl, "IRQ2ENL"}, {reg_irqes, "IRQES"},    {reg_irqps, "IRQPS"},     {reg_irqctl, "IRQCTL"},
      {vboard::reg_flash_control, "FCTL"}, {vboard::reg_page_select, "FPS"},
      {vboard::reg_freq_high, "FFREQH"}, {vboard::reg_freq_low, "FFREQL"},
      {reg_flags, "FLAGS"},    {reg_rp, "RP"},          {reg_sph, "SPH"},         {reg_spl, "SPL"},
  };
  list.insert(list.end(), std::begin(others), std::end(others));
  return list;
}

TEST(PartTable, NamesEveryAddressTheBoardModels) {
  for (const Named& m : modelled_addresses()) {
    const part::Register* r = part::register_at(m.address);
    ASSERT_NE(r, nullptr) << std::hex << m.address << " (" << m.name << ") is not in the table";
    EXPECT_EQ(r->name, m.name) << std::hex << m.address;
  }
  // The units the board names when a program touches what it does not model.
  for (uint16_t a : {0xF50, 0xF56, 0xF60, 0xF67, 0xF70, 0xF73, 0xFB0, 0xFBF})
    EXPECT_EQ(part::register_at(a)->block, unmodelled_unit(a)) << std::hex << a;
}

uint8_t mask(std::string_view reg, std::string_view field) {
  const part::Register* r = part::find_register(reg);
  const part::Field* f = r ? part::find_field(*r, field) : nullptr;
  EXPECT_NE(f, nullptr) << reg << "." << field;
  return f ? part::field_mask(*f) : 0;
}

TEST(PartTable, FieldsAreTheBitsTheModelsTest) {
  using namespace ez8;
  struct Bit {
    std::string_view reg, field;
    uint8_t model;
  };
  const Bit bits[] = {
      {"T0CTL", "TEN", tctl::ten},      {"T2CTL", "TPOL", tctl::tpol},     {"T1CTL", "PRES", tctl::pres_mask},
      {"T3CTL", "TMODE", tctl::mode_mask},
      {"U0STAT0", "RDA", stat0::rda},   {"U0STAT0", "PE", stat0::pe},      {"U0STAT0", "OE", stat0::oe},
      {"U0STAT0", "FE", stat0::fe},     {"U0STAT0", "BRKD", stat0::brkd},  {"U1STAT0", "TDRE", stat0::tdre},
      {"U1STAT0", "TXE", stat0::txe},   {"U1STAT0", "CTS", stat0::cts},
      {"U0CTL0", "TEN", ctl0::ten},     {"U0CTL0", "REN", ctl0::ren},      {"U0CTL0", "CTSE", ctl0::ctse},
      {"U0CTL0", "PEN", ctl0::pen},     {"U0CTL0", "PSEL", ctl0::psel},    {"U1CTL0", "SBRK", ctl0::sbrk},
      {"U1CTL0", "STOP", ctl0::stop},   {"U1CTL0", "LBEN", ctl0::lben},
      {"U0CTL1", "MPMD1", ctl1::mpmd1}, {"U0CTL1", "MPEN", ctl1::mpen},    {"U0CTL1", "MPMD0", ctl1::mpmd0},
      {"U0CTL1", "MPBT", ctl1::mpbt},   {"U1CTL1", "DEPOL", ctl1::depol},  {"U1CTL1", "BRGCTL", ctl1::brgctl},
      {"U1CTL1", "RDAIRQ", ctl1::rdairq}, {"U1CTL1", "IREN", ctl1::iren},
      {"U0STAT1", "NEWFRM", stat1::newfrm}, {"U1STAT1", "MPRX", stat1::mprx},
      {"WDTCTL", "POR", wdtctl::por},   {"WDTCTL", "STOP", wdtctl::stop},  {"WDTCTL", "WDT", wdtctl::wdt},
      {"WDTCTL", "EXT", wdtctl::ext},
      {"ADCCTL", "CEN", adcctl::cen},   {"ADCCTL", "VREF", adcctl::vref},  {"ADCCTL", "CONT", adcctl::cont},
      {"ADCCTL", "ANAIN", adcctl::anain},
      {"SPICTL", "IRQE", spictl::irqe}, {"SPICTL", "STR", spictl::str},    {"SPICTL", "BIRQ", spictl::birq},
      {"SPICTL", "PHASE", spictl::phase}, {"SPICTL", "CLKPOL", spictl::clkpol}, {"SPICTL", "WOR", spictl::wor},
      {"SPICTL", "MMEN", spictl::mmen}, {"SPICTL", "SPIEN", spictl::spien},
      {"SPISTAT", "IRQ", spistat::irq}, {"SPISTAT", "OVR", spistat::ovr}, {"SPISTAT", "COL", spistat::col},
      {"SPISTAT", "ABT", spistat::abt}, {"SPISTAT", "TXST", spistat::txst}, {"SPISTAT", "SLAS", spistat::slas},
      {"SPIMODE", "DIAG", spimode::diag}, {"SPIMODE", "NUMBITS", spimode::numbits},
      {"SPIMODE", "SSIO", spimode::ssio}, {"SPIMODE", "SSV", spimode::ssv},
      {"FLAGS", "C", flag_c},           {"FLAGS", "Z", flag_z},            {"FLAGS", "S", flag_s},
      {"FLAGS", "V", flag_v},           {"FLAGS", "D", flag_d},            {"FLAGS", "H", flag_h},
      {"FLAGS", "F2", flag_f2},         {"FLAGS", "F1", flag_f1},          {"IRQCTL", "IRQE", irqctl_irqe},
  };
  for (const Bit& b : bits) EXPECT_EQ(mask(b.reg, b.field), b.model) << b.reg << "." << b.field;

  for (auto [suffix, number] : {std::pair{"DD", sub_direction}, {"AF", sub_alternate}, {"OC", sub_open_drain},
                                {"HDE", sub_high_drive}, {"SMRE", sub_stop_recovery}}) {
    const part::PortSubRegister* s = part::port_sub_register(number);
    ASSERT_NE(s, nullptr) << suffix;
    EXPECT_EQ(s->suffix, suffix);
  }
}

// Registers whose read changes nothing are read once after a power-on reset.
TEST(PartTable, ModelsReadTheResetValues) {
  test::Board board;
  int checked = 0;
  for (const part::Register& r : part::registers()) {
    bool modelled = (r.address <= timer_last && (r.address & 7) != timer_reserved) ||
                    (r.address >= uart_first && r.address <= uart_last) ||
                    (r.address >= gpio_first && r.address <= gpio_last) ||
                    (r.address >= wdt_ctl && r.address <= wdt_low) || r.address == adc_ctl ||
                    (r.address >= spi_ctl && r.address <= spi_brl);
    if (!modelled || r.reset < 0 || r.read_acts || r.access == part::Access::write_only) continue;
    uint8_t defined = uint8_t(~r.undefined);
    EXPECT_EQ(board.read(r.address) & defined, r.reset & defined) << r.name;
    ++checked;
  }
  EXPECT_GT(checked, 50);
  for (int port = 0; port < port_count; ++port)
    for (const part::PortSubRegister& s : part::port_sub_registers())
      EXPECT_EQ(board.sub(port, s.sub_address), s.reset) << "P" << char('A' + port) << s.suffix;

  std::vector<uint8_t> flash(65536, 0xFF);
  ez8::Cpu cpu;
  cpu.program = flash.data();
  ez8::reset(cpu);
  for (const part::Register& r : part::registers()) {
    if (r.block != "Interrupt controller") continue;
    EXPECT_EQ(cpu.regs[r.address], r.reset) << r.name;
  }
}

}  // namespace
}  // namespace vboard::periph
