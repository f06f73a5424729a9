// Writes the instruction reference. Every example is assembled by mavek's
// own steps, so what the file shows is what the assembler does; a claim that
// does not hold (an example with an error, a near miss that assembles) is
// reported as a problem instead of being written.
#include "reference/instruction_reference.h"

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "assembler/steps.h"
#include "reference/operand_roles.h"

namespace reference {
namespace {

using mavek::Assembly;
using mavek::InstructionRow;

// One instruction form: its operands' roles and its example.
struct Form {
  const InstructionRow* row = nullptr;
  std::array<Role, 3> roles{};
  std::array<std::string, 3> operands;  // example texts
  std::string label;                    // the example's label, if it needs one
};

std::string line_text(const std::string& label, const std::string& mnemonic,
                      const std::array<std::string, 3>& operands) {
  // Appended piece by piece: GCC 12 misreads "a" + b joins (-Wrestrict).
  std::string text = label;
  if (!text.empty()) text += ' ';
  text += mnemonic;
  char separator = ' ';
  for (const std::string& operand : operands) {
    if (operand.empty()) break;
    text += separator;
    text += operand;
    separator = ',';
  }
  return text;
}

std::string form_text(const Form& f) {
  std::array<std::string, 3> placeholders;
  for (size_t k = 0; k < 3; ++k) placeholders[k] = placeholder(f.roles[k]);
  return line_text("", f.row->mnemonic, placeholders);
}

std::string example_line(const Form& f) { return line_text(f.label, f.row->mnemonic, f.operands); }

Form form_of(const InstructionRow& row) {
  Form f;
  f.row = &row;
  for (size_t k = 0; k < 3; ++k) {
    f.roles[k] = role_of(row, k);
    f.operands[k] = example_text(f.roles[k], k, row.mnemonic);
    if (f.roles[k] == Role::relative) f.label = ":LOOP";
  }
  if (row.mnemonic == "EQU") f.label = ":TEN";
  return f;
}

// A row's place in the table, to check that an example picks its own form.
int row_index(const Assembly& table, const InstructionRow& row) {
  return static_cast<int>(&row - table.rows.data());
}

std::string code(const std::string& text) { return "`" + text + "`"; }

// The heading's anchor as Markdown viewers make it.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// A working register written where the form wants its address: people do
// that for several operands of one line at once (LD R1,R2).
bool register_mistake(const std::string& tried) { return tried[0] == 'R' || tried.substr(0, 2) == "@R"; }

// The lines people try instead of this form's example: one operand replaced
// by a text people write there, or several replaced by working registers.
std::vector<std::array<std::string, 3>> near_misses(const Form& f) {
  std::vector<std::array<std::string, 3>> found;
  std::vector<std::array<std::string, 3>> register_sets;  // only register mistakes so far
  for (size_t k = 0; k < 3; ++k) {
    std::vector<std::array<std::string, 3>> more_sets;
    for (const std::string& tried : texts_people_try(f.roles[k], k, f.row->mnemonic)) {
      std::array<std::string, 3> changed = f.operands;
      changed[k] = tried;
      found.push_back(changed);
      if (!register_mistake(tried)) continue;
      more_sets.push_back(changed);
      for (std::array<std::string, 3> set : register_sets) {
        set[k] = tried;
        found.push_back(set);
        more_sets.push_back(set);
      }
    }
    register_sets.insert(register_sets.end(), more_sets.begin(), more_sets.end());
  }
  return found;
}

struct Section {
  std::string forms;   // table rows
  std::string misses;  // table rows
};

void add_form(const Assembly& table, const Form& f, Section& section, std::set<std::string>& tried,
              std::vector<std::string>& problems) {
  std::string example = example_line(f);
  Assembled got = assemble_line(example);
  if (got.error != 0 || got.row != row_index(table, *f.row)) {
    problems.push_back(example + ": error " + std::to_string(got.error) + ", form " + std::to_string(got.row));
  }
  section.forms += "| " + code(form_text(f)) + " | " + code(example) + " | " +
                   (got.bytes.empty() ? "no code" : code(got.bytes)) + " |\n";
  for (const auto& operands : near_misses(f)) {
    std::string line = line_text(f.label, f.row->mnemonic, operands);
    if (!tried.insert(line).second) continue;
    if (assemble_line(line).error != mavek::error_no_form) continue;  // it is a form after all
    section.misses += "| " + code(line) + " | " + code(example) + " |\n";
  }
}

// Another mnemonic whose rows are exactly this one's, byte for byte.
std::string same_code_as(const Assembly& table, const std::string& mnemonic) {
  auto shape = [&table](const std::string& name) {
    std::vector<std::tuple<std::array<uint8_t, 3>, uint8_t, std::array<uint8_t, 2>, std::array<uint8_t, 3>>> rows;
    for (int32_t r = 0; r < table.row_count; ++r) {
      const InstructionRow& row = table.rows[r];
      if (row.mnemonic == name) rows.emplace_back(row.kind, row.length, row.opcode, row.placement);
    }
    return rows;
  };
  auto mine = shape(mnemonic);
  if (std::get<1>(mine.front()) == 0) return "";  // directives make no code
  for (int32_t r = 0; r < table.row_count; ++r) {
    const std::string& other = table.rows[r].mnemonic;
    if (other != mnemonic && shape(other) == mine) return other;
  }
  return "";
}

std::string section_text(const Assembly& table, const std::string& mnemonic, const Section& s,
                         std::vector<std::string>& problems) {
  std::string words(description(mnemonic));
  if (words.empty()) problems.push_back(mnemonic + ": no description");
  if (!words.empty()) words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  std::string text = "### " + mnemonic + "\n\n" + words;
  std::string twin = same_code_as(table, mnemonic);
  text += twin.empty() ? ".\n\n" : "; " + twin + " is another name for the same code.\n\n";
  text += "| form | example | bytes |\n|---|---|---|\n" + s.forms;
  if (!s.misses.empty()) {
    text += "\nNot forms of " + mnemonic + " (error 40 in the listing); write instead:\n\n"
            "| you wrote | write |\n|---|---|\n" + s.misses;
  }
  return text + "\n";
}

}  // namespace

Assembled assemble_line(std::string_view line, bool column_one) {
  auto a = std::make_unique<Assembly>();
  std::string written(line);
  if (!column_one && line.substr(0, 1) != ":") written.insert(0, 1, ' ');
  for (const std::string& text : {std::string(" ORG %1000"), written}) {
    mavek::Statement& s = a->lines.emplace_back();
    s.source_text = text;
    s.working_text = text;
  }
  for (auto step : {mavek::load_instruction_table, mavek::phase1_clean_lines, mavek::phase2_split_fields,
                    mavek::phase3_operand_kinds, mavek::phase4_instruction_ids, mavek::phase5_lengths,
                    mavek::phase6_addresses_and_names, mavek::phase7_opcodes, mavek::phase8_operands}) {
    step(*a);
  }
  const mavek::Statement& s = a->lines[1];
  Assembled got{s.error_code, s.instruction_id, ""};
  static const char digits[] = "0123456789ABCDEF";
  for (size_t b = 0; b < s.length; ++b) {
    if (b > 0) got.bytes += ' ';
    got.bytes += digits[s.code[b] >> 4];
    got.bytes += digits[s.code[b] & 15];
  }
  return got;
}

Reference instruction_reference() {
  Reference out;
  auto table = std::make_unique<Assembly>();
  mavek::load_instruction_table(*table);
  std::map<std::string, Section> sections;
  std::set<std::string> tried;
  for (int32_t r = 0; r < table->row_count; ++r) {
    const InstructionRow& row = table->rows[r];
    if (row.mnemonic.empty() || row.mnemonic[0] == '(') continue;  // the empty line, reserved rows
    add_form(*table, form_of(row), sections[row.mnemonic], tried, out.problems);
  }
  out.text = introduction(out.problems);
  std::string index;
  for (const auto& [mnemonic, section] : sections) {
    index += (index.empty() ? "" : " · ") + ("[" + mnemonic + "](#" + lower(mnemonic) + ")");
  }
  out.text += "## Instructions\n\n" + index + "\n\n";
  for (const auto& [mnemonic, section] : sections) {
    out.text += section_text(*table, mnemonic, section, out.problems);
  }
  return out;
}

}  // namespace reference
