// Echo and faults around the chip or the board program.
#include "vboard/adapter.h"

namespace vboard {

Adapter make_adapter(Mode mode, const ChipOptions& chip, std::string board_reply,
                     const Faults& faults) {
  Adapter adapter;
  adapter.mode = mode;
  adapter.faults = faults;
  if (mode == Mode::ocd) adapter.chip = make_chip(chip);
  adapter.board = make_board(std::move(board_reply));
  return adapter;
}

std::string on_byte(Adapter& adapter, uint8_t b) {
  if (hangup_due(adapter)) return {};
  ++adapter.received;
  const Faults& f = adapter.faults;
  if (f.mute_after && adapter.received > *f.mute_after) return {};
  if (f.no_adapter) return {};  // nothing reaches the board either
  if (f.no_chip) return std::string(1, static_cast<char>(b));
  if (adapter.mode == Mode::board) return board_on_byte(adapter.board, b);
  return static_cast<char>(b) + chip_on_byte(adapter.chip, b);
}

std::string take_output(Adapter& adapter) {
  std::string out = std::move(adapter.chip.to_host);
  adapter.chip.to_host.clear();
  const Faults& f = adapter.faults;
  bool muted = f.mute_after && adapter.received >= *f.mute_after;
  if (muted || f.no_adapter || f.no_chip || hangup_due(adapter)) return {};
  return out;
}

void new_client(Adapter& adapter) {
  serial_break(adapter.chip);
  adapter.board.previous = 0;
}

bool hangup_due(const Adapter& adapter) {
  return adapter.faults.hangup_after && adapter.received >= *adapter.faults.hangup_after;
}

}  // namespace vboard
