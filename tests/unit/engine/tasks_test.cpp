#include "tests/unit/engine/update_fixture.h"

namespace zul::test {
namespace {

struct SplitCase {
  const char* address;
  const char* command;
  const char* program;
  std::vector<std::string> arguments;
};

TEST_F(UpdateTest, SplitTaskCommandSeparatesProgramAndArguments) {
  TZulGlobals& engine = Start(false);
  const SplitCase cases[] = {
      {"203.0.113.7",
       "\"/opt/my tools/notify\" -ip %ip -q",
       "/opt/my tools/notify",
       {"-ip", "203.0.113.7", "-q"}},
      {"203.0.113.7", "tool %IP,%Ip,%iP", "tool", {"203.0.113.7,203.0.113.7,203.0.113.7"}},
      // Anything but digits and full stops never reaches the command line; the word stays,
      // empty, so the arguments after it keep their places.
      {"1.2.3.4 -rf /", "tool %IP end", "tool", {"", "end"}},
      {"1.2.3.4;reboot", "%IP", "", {}},
      {"", "tool %IP", "tool", {""}},
      {"1.2.3.4", "'my tool.exe' x", "my tool.exe", {"x"}},
      {"1.2.3.4", "notepad.exe", "notepad.exe", {}},
      {"1.2.3.4", "notepad.exe  two", "notepad.exe", {"two"}},
      {"1.2.3.4", "'a.exe'xyz", "a.exe", {"yz"}},
      {"1.2.3.4", "\"say \"\"hi\"\"\" loud", "say \"hi\"", {"loud"}},
      {"1.2.3.4", "\"no closing quote x", "no closing quote x", {}},
      {"1.2.3.4", "\"a\"", "a", {}},
      {"1.2.3.4", "", "", {}},
      // The parameters are words as a shell makes them, the address going into each word.
      {"10.0.0.8", "sh -c 'echo %IP > /tmp/x; date'", "sh", {"-c", "echo 10.0.0.8 > /tmp/x; date"}},
      {"10.0.0.8", "tool \"[%IP]\" '' \"a b\" c\\ d", "tool", {"[10.0.0.8]", "", "a b", "c d"}},
      {"", "sh -c 'echo \"[%IP]\"'", "sh", {"-c", "echo \"[]\""}},
      // Parameters that a shell would refuse start nothing.
      {"10.0.0.8", "tool 'open x", "", {}},
  };
  for (const SplitCase& c : cases) {
    engine.CurrentAddress = c.address;
    const TTaskStart start = engine.SplitTaskCommand(c.command);
    EXPECT_EQ(start.Program, c.program) << c.command;
    EXPECT_EQ(start.Arguments, c.arguments) << c.command;
  }
}

TEST_F(UpdateTest, RunCheckedTasksStopsAtTheFirstGapAndHonoursTheServiceFlag) {
  AddTask(0, "/bin/first %IP", true, true);
  AddTask(1, "/bin/second", true, false);
  AddTask(2, "/bin/unticked", false, true);
  AddTask(3, "", true, true);  // an empty command starts nothing
  AddTask(5, "/bin/after-the-gap", true, true);
  for (const bool desktop : {false, true}) {
    engine_.reset();
    ZulGlobals = nullptr;
    TZulGlobals& engine = Start(desktop);
    engine.CurrentAddress = "10.0.0.8";
    launched.clear();
    engine.RunCheckedTasks();
    // The desktop reads no RunAsService.
    const std::vector<std::string> expected =
        desktop ? std::vector<std::string>{"open|/bin/first|10.0.0.8", "open|/bin/second"}
                : std::vector<std::string>{"open|/bin/first|10.0.0.8"};
    EXPECT_EQ(launched, expected);
    EXPECT_EQ(Globals->Registry.CurrentPath(), Globals->SettingsKey);
  }
}

}  // namespace
}  // namespace zul::test
