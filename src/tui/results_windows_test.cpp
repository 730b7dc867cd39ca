// The results screen behind the Windows console back end. Wine reports no
// resize of the console window, so the console is a fake whose legacy window
// shrinks without an event, as conhost's does; the size poll of the real
// terminal code finds it, and its message reaches the program. What stays
// untested is conhost itself reporting the new window.
#include <gtest/gtest.h>

#include "termui/fake_console_windows_test.h"
#include "termui/terminal_windows.h"
#include "tui/tui.h"

namespace tui {
namespace {

using termui::detail::fakes::FakeConsole;
using termui::detail::fakes::Inbox;

TEST(ResultsOnTheConsole, AShrunkWindowKeepsTheSelectionInView) {
  FakeConsole con;
  con.vt = false;
  auto term = termui::detail::OpenConsoleTerminal(con, std::chrono::milliseconds(20));
  ASSERT_TRUE(term) << term.error().message();
  Inbox box;
  (*term)->StartInput(box.post());

  Model m = newModel("", {{"Raíz", "C:\\"}}, {});
  m.screen = Screen::Results;
  m = m.Update((*term)->Size()).first;  // as the loop starts: 80x24, 17 rows shown
  for (int i = 0; i < 30; ++i) m.results.rows.add({"C:\\datos\\r" + std::to_string(i), ""});
  m.results.moveCursor(29);
  ASSERT_EQ(m.results.offset, 13);

  con.userResize(40, 10);
  const auto size = box.size();
  (*term)->Restore();
  ASSERT_TRUE(size);
  ASSERT_EQ(size->height, 10);
  m = m.Update(*size).first;
  EXPECT_EQ(m.results.cursor, 29);
  EXPECT_EQ(m.results.offset, 27);  // 3 rows shown, the selection the last of them
  EXPECT_NE(m.View().text.find(" ► r29"), std::string::npos) << m.View().text;
}

}  // namespace
}  // namespace tui
