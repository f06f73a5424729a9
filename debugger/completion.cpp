// What Tab completes at the prompt: the first word from the command names,
// the word after info from its subcommands, any other word from the
// listing's labels and the register names (working registers and pairs,
// pc, sp, rp, flags, and the part's registers by their documents' names).
// The line editors (libedit, the Windows console) only ask for the words.
#include <algorithm>
#include <cctype>

#include "debugger/line_input.h"
#include "debugger/session.h"
#include "part/part.h"

namespace ez8db {
namespace {

bool starts_alike(std::string_view word, std::string_view prefix) {
  if (word.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// R2 before R10: a run of digits compares by its number.
bool natural_order(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t i_end = a.find_first_not_of("0123456789", i), j_end = b.find_first_not_of("0123456789", j);
      std::string_view x = std::string_view(a).substr(i, i_end - i), y = std::string_view(b).substr(j, j_end - j);
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = i_end == std::string::npos ? a.size() : i_end;
      j = j_end == std::string::npos ? b.size() : j_end;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i, ++j;
  }
  return a.size() - i < b.size() - j;
}

std::vector<std::string> register_names() {
  std::vector<std::string> names = {"pc", "sp"};  // RP, FLAGS, SPH, SPL come with the part's
  for (int n = 0; n < 16; ++n) names.push_back("R" + std::to_string(n));
  for (int n = 0; n < 16; n += 2) names.push_back("RR" + std::to_string(n));
  for (const part::Register& r : part::registers()) names.emplace_back(r.name);
  for (const NamedRegister& r : block_registers("ports")) names.push_back(r.name);
  return names;
}

}  // namespace

std::vector<std::string> completions(const Session& s, std::string_view line) {
  size_t start = line.find_last_of(" \t,=") + 1;  // npos + 1 == 0
  std::string_view word = line.substr(start);
  std::string_view before = line.substr(0, start);
  size_t first_end = before.find_first_of(" \t/");
  std::string command = first_end == std::string_view::npos ? "" : full_command_name(before.substr(0, first_end));
  bool first_word = before.find_first_not_of(" \t") == std::string_view::npos;
  std::vector<std::string> pool;
  if (first_word) {
    pool = command_names();
  } else if (command == "info" && before.find_first_not_of(" \t", first_end) == std::string_view::npos) {
    pool = info_subcommand_names();
  } else {
    for (const Label& l : s.listing.labels) pool.push_back(l.name);
    if (!word.starts_with(':')) {
      std::vector<std::string> registers = register_names();
      pool.insert(pool.end(), registers.begin(), registers.end());
    }
  }
  std::vector<std::string> fits;
  for (const std::string& name : pool) {
    if (starts_alike(name, word)) fits.push_back(name);
  }
  std::sort(fits.begin(), fits.end(), natural_order);
  fits.erase(std::unique(fits.begin(), fits.end()), fits.end());
  return fits;
}

}  // namespace ez8db

namespace ez8db {

TabAnswer tab_answer(std::string_view line, const std::vector<std::string>& fits) {
  size_t start = line.find_last_of(" \t,=") + 1;
  std::string_view typed = line.substr(start);
  TabAnswer answer{typed.size(), std::string(typed), {}};
  if (fits.empty()) return answer;
  if (fits.size() == 1) {
    answer.word = fits[0] + " ";
    return answer;
  }
  // The beginning all share, letter case aside, in the first one's case.
  size_t shared = fits[0].size();
  for (const std::string& f : fits) {
    size_t i = 0;
    while (i < shared && i < f.size() &&
           std::tolower(static_cast<unsigned char>(f[i])) == std::tolower(static_cast<unsigned char>(fits[0][i])))
      ++i;
    shared = i;
  }
  if (shared > typed.size()) answer.word = fits[0].substr(0, shared);
  else answer.choices = fits;
  return answer;
}

}  // namespace ez8db
