// Phase 6: ROM addresses, ORG and EQU, labels and relative branches.
//
// There is no symbol table. Each label definition, in line order, rewrites
// every operand of the whole table that names it: an operand equal to the
// name becomes the replacement text, then an operand equal to one character
// followed by the name becomes that character followed by the replacement.
// So forward and backward references both resolve, the first definition of a
// name wins, and EQU chains resolve in either order.
//
// Scanning all lines for every definition would cost lines x names; instead
// NameIndex finds the operands that hold a name directly, and follows every
// rewrite so later definitions see the operands as they are then.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assembler/dump.h"
#include "assembler/steps.h"
#include "layer/text.h"

namespace mavek {
namespace {

// An operand slot (line * 3 + operand) as it was when the entry was made.
// Rewriting a slot bumps its generation, which makes its older entries stale.
struct Entry {
  uint32_t slot;
  uint32_t generation;
};

// Only the label fields that begin with ":" can ever be defined, and phase 6
// never changes a label, so the index numbers those names once and keeps,
// per name, the slots that equal it (only an operand that begins with ":"
// can) and the slots that equal it behind one character (only one whose
// second character is ":" can).
struct NameIndex {
  std::unordered_map<std::string_view, uint32_t> name_number;  // views of the labels
  std::vector<std::vector<Entry>> whole;
  std::vector<std::vector<Entry>> prefixed;
  std::vector<uint32_t> generation;  // per slot
};

std::string& slot_text(Assembly& a, uint32_t slot) { return a.lines[slot / 3].operand[slot % 3]; }

constexpr uint32_t no_name = UINT32_MAX;

// Where a text belongs in the index: the name it equals and the name it
// holds behind its first character (no_name for none).
struct Keys {
  uint32_t whole = no_name;
  uint32_t prefixed = no_name;
};

uint32_t number_of(const NameIndex& index, std::string_view name) {
  auto found = index.name_number.find(name);
  return found == index.name_number.end() ? no_name : found->second;
}

Keys keys_of(const NameIndex& index, std::string_view text) {
  Keys keys;
  if (text.size() >= 1 && text[0] == ':') keys.whole = number_of(index, text);
  if (text.size() >= 2 && text[1] == ':') keys.prefixed = number_of(index, text.substr(1));
  return keys;
}

void add_to_index(NameIndex& index, uint32_t slot, Keys keys) {
  Entry entry{slot, index.generation[slot]};
  if (keys.whole != no_name) index.whole[keys.whole].push_back(entry);
  if (keys.prefixed != no_name) index.prefixed[keys.prefixed].push_back(entry);
}

NameIndex build_index(Assembly& a) {
  NameIndex index;
  for (const Statement& s : a.lines) {
    if (s.label.starts_with(':')) index.name_number.try_emplace(s.label, index.name_number.size());
  }
  index.whole.resize(index.name_number.size());
  index.prefixed.resize(index.name_number.size());
  index.generation.assign(a.lines.size() * 3, 0);
  for (uint32_t slot = 0; slot < index.generation.size(); ++slot) {
    add_to_index(index, slot, keys_of(index, slot_text(a, slot)));
  }
  return index;
}

// The slot's new text is its first character (when keep_first) followed by
// text; keys say where that new text belongs.
void rewrite(Assembly& a, NameIndex& index, uint32_t slot, bool keep_first, std::string_view text,
             Keys keys) {
  ++index.generation[slot];
  std::string& t = slot_text(a, slot);
  t.resize(keep_first ? 1 : 0);
  t += text;
  add_to_index(index, slot, keys);
}

// One definition: the effect on every slot of the table of "replace when
// equal to the name, then replace the name behind one character". The
// entries are taken out first, so each slot is rewritten at most once here,
// even when its new text holds the name again. All slots of one rule get
// texts of the same shape, so their keys are looked up once per definition.
void define_name(Assembly& a, NameIndex& index, const std::string& name,
                 const std::string& replacement) {
  uint32_t number = index.name_number.at(name);
  std::vector<Entry> whole = std::exchange(index.whole[number], {});
  std::vector<Entry> prefixed = std::exchange(index.prefixed[number], {});

  // The second rule also applies to what the first one wrote.
  bool twice = !replacement.empty() && std::string_view(replacement).substr(1) == name;
  std::string whole_text = twice ? replacement[0] + replacement : replacement;
  Keys whole_keys = keys_of(index, whole_text);
  for (Entry e : whole) {
    if (e.generation == index.generation[e.slot]) rewrite(a, index, e.slot, false, whole_text, whole_keys);
  }

  // Behind one character the new text is that character and the
  // replacement; only a ":" there can make it equal a name.
  Keys after_colon = keys_of(index, ":" + replacement);
  Keys after_other{no_name, after_colon.prefixed};
  for (Entry e : prefixed) {
    if (e.generation != index.generation[e.slot]) continue;
    bool colon = slot_text(a, e.slot)[0] == ':';
    rewrite(a, index, e.slot, true, replacement, colon ? after_colon : after_other);
  }
}

}  // namespace

void assign_addresses_and_names(Assembly& a) {
  NameIndex index = build_index(a);
  a.location_counter = 0;
  for (Statement& s : a.lines) {
    s.address = a.location_counter;
    if (s.mnemonic == "ORG") a.location_counter = number_text_value(s.operand[0]);
    if (s.label.starts_with(':')) {
      std::string replacement =
          s.mnemonic == "EQU"
              ? s.operand[0]
              : layer::unsigned_decimal_text(static_cast<uint32_t>(a.location_counter));
      define_name(a, index, s.label, replacement);
    }
    a.location_counter = static_cast<int32_t>(static_cast<uint32_t>(a.location_counter) + s.length);
  }
}

namespace {

// A ":" left anywhere in an operand is a name that no line defines.
void mark_undefined_names(Assembly& a) {
  for (Statement& s : a.lines) {
    for (const std::string& op : s.operand) {
      if (op.find(':') != std::string::npos) s.error_code = error_undefined;
    }
  }
}

// The branch target becomes a displacement from the byte after the line.
void resolve_branches(Assembly& a) {
  for (Statement& s : a.lines) {
    if (s.relative_operand < 1 || s.relative_operand > 3) continue;
    std::string& target = s.operand[s.relative_operand - 1];
    int64_t d = int64_t{number_text_value(target)} - s.address - s.length;
    if (d < -128 || d > 127) {
      s.error_code = error_too_far;
      d = 0;
    }
    target.assign(1, '%').append(layer::hex2_text(static_cast<uint32_t>(d)));
  }
}

std::string dump_line(const Statement& s) {
  return in_brackets({layer::hex4_text(static_cast<uint32_t>(s.address)), std::to_string(s.length),
                      s.label, s.mnemonic, s.operand[0], s.operand[1], s.operand[2]});
}

}  // namespace

void phase6_addresses_and_names(Assembly& a) {
  assign_addresses_and_names(a);
  mark_undefined_names(a);
  dump_statements(a, title::phase6_first, dump_line);
  resolve_branches(a);
  dump_statements(a, title::phase6_second, dump_line);
}

}  // namespace mavek
