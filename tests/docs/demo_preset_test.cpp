// The README's demo command builds only what scripts/demo.sh runs (a build
// preset whose targets are the programs), and its test command still
// builds everything before the tests.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/docs/readme.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(std::string(SOURCE_DIR) + "/" + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The README command line that holds `what`.
std::string readme_command(const std::string& what) {
  for (const std::string& line : readme_lines()) {
    if (line.starts_with("    cmake --preset") && line.find(what) != std::string::npos) return line;
  }
  return "";
}

// The "targets" of a build preset; "*" alone when it names none (all).
std::set<std::string> preset_targets(const std::string& name) {
  std::string presets = file_text("CMakePresets.json");
  size_t at = presets.find("\"name\": \"" + name + "\"", presets.find("\"buildPresets\""));
  if (at == std::string::npos) return {};
  size_t end = presets.find('}', at);
  std::string body = presets.substr(at, end - at);
  size_t list = body.find("\"targets\"");
  if (list == std::string::npos) return {"*"};
  std::string names = body.substr(list, body.find(']', list) - list);
  std::set<std::string> targets;
  std::regex quoted("\"([a-z0-9_]+)\"");
  for (auto it = std::sregex_iterator(names.begin(), names.end(), quoted); it != std::sregex_iterator(); ++it)
    targets.insert((*it)[1]);
  return targets;
}

std::string build_preset(const std::string& command) {
  std::smatch m;
  std::regex build("cmake --build --preset ([a-z]+)");
  return std::regex_search(command, m, build) ? m[1].str() : "";
}

TEST(DemoCommand, BuildsOnlyTheProgramsTheDemoRuns) {
  std::string demo = readme_command("scripts/demo.sh");
  ASSERT_FALSE(demo.empty()) << "README has no demo command";
  std::set<std::string> targets = preset_targets(build_preset(demo));
  ASSERT_FALSE(targets.empty()) << demo;
  EXPECT_EQ(targets.count("*"), 0u) << "the demo's preset builds everything: " << demo;
  std::string script = file_text("scripts/demo.sh");
  std::regex asked("\\$\\(program ([a-z0-9_]+)\\)");
  int programs = 0;
  for (auto it = std::sregex_iterator(script.begin(), script.end(), asked); it != std::sregex_iterator(); ++it, ++programs)
    EXPECT_EQ(targets.count((*it)[1]), 1u) << (*it)[1] << " is not built by " << demo;
  EXPECT_GE(programs, 4);
  for (const std::string& t : targets) EXPECT_EQ(t.find("test"), std::string::npos) << t;
}

TEST(DemoCommand, TheTestCommandStillBuildsEverything) {
  std::string test = readme_command("ctest --preset");
  ASSERT_FALSE(test.empty()) << "README has no test command";
  EXPECT_EQ(preset_targets(build_preset(test)), std::set<std::string>{"*"}) << test;
}

}  // namespace
