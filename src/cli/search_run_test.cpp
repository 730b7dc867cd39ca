#include "cli/search_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/opened_test.h"
#include "search/size.h"
#include "test_util.h"

namespace cli {
namespace {

search::Result res(std::string path, std::string project = {}) { return {std::move(path), std::move(project)}; }

// Records the folders it is asked to open; fails when told to.
struct Opener {
  std::vector<std::string> opened;
  base::Error fail;
  std::function<base::Error(const std::string&)> fn() {
    return [this](const std::string& p) {
      opened.push_back(p);
      return fail;
    };
  }
};

// A sizer that answers with given sizes, in Add order.
struct FakeSizer final : search::Sizer {
  std::vector<std::string> added;
  std::vector<search::SizeInfo> answers;
  int waits = 0;
  void Add(const std::string& path) override { added.push_back(path); }
  std::vector<search::SizeInfo> Wait() override {
    ++waits;
    return std::vector<search::SizeInfo>(answers.begin(), answers.begin() + static_cast<long>(added.size()));
  }
};

NextFunc fromList(std::vector<search::Result> list) {
  auto pos = std::make_shared<std::size_t>(0);
  return [list = std::move(list), pos]() -> std::optional<search::Result> {
    if (*pos == list.size()) return std::nullopt;
    return list[(*pos)++];
  };
}

// Calls `onWrite` after each write reaching it; stands for the console.
struct Console final : platform::Stream {
  std::string text;
  int writes = 0;
  std::function<void()> onWrite;
  void Write(std::string_view s) override {
    text.append(s);
    ++writes;
    if (onWrite) onWrite();
  }
};

TEST(SearchRunNext, PrintedLinesReachTheConsoleBeforeWaiting) {
  search::ResultQueue queue(64);
  Console console;
  BufferedStream buf(console);
  const NextFunc next = nextResult(queue, buf);

  // Ready results are taken without a console write.
  base::CancelToken none;
  queue.send(res("a"), none);
  queue.send(res("b"), none);
  buf.Write("header\n");
  EXPECT_EQ(next()->Path, "a");
  EXPECT_EQ(next()->Path, "b");
  EXPECT_EQ(console.writes, 0);

  // The queue is empty: what was printed goes out first, then the walk
  // (here: the console write itself) delivers the next result.
  buf.Write("  [1] a\n");
  std::string seenWhenDelivered;
  console.onWrite = [&] {
    seenWhenDelivered = console.text;
    queue.send(res("c"), none);
    console.onWrite = nullptr;
  };
  EXPECT_EQ(next()->Path, "c");
  EXPECT_EQ(seenWhenDelivered, "header\n  [1] a\n");

  queue.close();
  buf.Write("  [2] c\n");
  EXPECT_FALSE(next().has_value());
  EXPECT_EQ(console.text, "header\n  [1] a\n  [2] c\n");
}

TEST(SearchRunCollect, PrintsOrKeepsAndOpensOnlyTheFirstArrival) {
  Opener opener;
  Operations ops;
  ops.openFolder = opener.fn();
  const std::vector<search::Result> arrivals = {res("/r/small"), res("/r/big", "Go"), res("/r/mid")};

  {  // printed as they come, the first one opened at its arrival
    platform::MemoryStream mem;
    const std::unique_ptr<Printer> p = newPrinter(mem, false);
    Options opt;
    opt.open = true;
    std::vector<std::string> openedWhenNext;
    auto list = arrivals;
    auto inner = fromList(list);
    const NextFunc next = [&]() {
      openedWhenNext.push_back(opener.opened.empty() ? "" : opener.opened.back());
      return inner();
    };
    auto [kept, o] = collect(*p, next, nullptr, opt, ops);
    p->flush();
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(o.opened, "/r/small");
    EXPECT_TRUE(o.openErr.empty());
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/r/small"});
    EXPECT_EQ(openedWhenNext[1], "/r/small") << "opened before the second result was asked for";
    EXPECT_EQ(mem.str(), "  [1] /r/small\n  [2] /r/big  (Go)\n  [3] /r/mid\n");
  }

  {  // with a sizer: nothing printed, every path measured, still the first opened
    opener.opened.clear();
    opener.fail = base::Error("no hay explorador");
    platform::MemoryStream mem;
    const std::unique_ptr<Printer> p = newPrinter(mem, false);
    FakeSizer sizer;
    Options opt;
    opt.open = true;
    opt.size = true;
    auto [kept, o] = collect(*p, fromList(arrivals), &sizer, opt, ops);
    p->flush();
    EXPECT_EQ(mem.str(), "");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].Project, "Go");
    EXPECT_EQ(sizer.added, (std::vector<std::string>{"/r/small", "/r/big", "/r/mid"}));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/r/small"});
    EXPECT_EQ(o.openErr.message(), "no hay explorador");
  }

  {  // nothing found: nothing opened
    opener.opened.clear();
    platform::MemoryStream mem;
    const std::unique_ptr<Printer> p = newPrinter(mem, false);
    Options opt;
    opt.open = true;
    auto [kept, o] = collect(*p, fromList({}), nullptr, opt, ops);
    EXPECT_EQ(o.count, 0);
    EXPECT_EQ(o.opened, "");
    EXPECT_TRUE(opener.opened.empty());
  }
}

TEST(SearchRunSized, LargestFirstEqualSizesInArrivalOrder) {
  const std::vector<search::Result> results = {res("/a"), res("/b"), res("/c"), res("/d")};
  const std::vector<search::SizeInfo> infos = {{10, 1, 0}, {500, 2, 0}, {10, 3, 1}, {500, 4, 0}};
  const std::vector<Sized> list = bySize(results, infos);
  std::vector<std::string> order;
  for (const Sized& s : list) order.push_back(s.Path);
  EXPECT_EQ(order, (std::vector<std::string>{"/b", "/d", "/a", "/c"}));
  EXPECT_EQ(list[3].Denied, 1);
  EXPECT_EQ(totals(list), (std::pair<std::int64_t, std::int64_t>{1020, 10}));

  platform::MemoryStream mem;
  const std::unique_ptr<Printer> p = newPrinter(mem, true);
  base::CancelSource src;
  const SizedTotals t = showSized(src.token(), *p, results, infos);
  p->flush();
  EXPECT_TRUE(t.sized);
  EXPECT_EQ(t.bytes, 1020);
  EXPECT_EQ(t.files, 10);
  EXPECT_EQ(mem.str(),
            "{\"path\":\"/b\",\"name\":\"b\",\"bytes\":500,\"files\":2}\n"
            "{\"path\":\"/d\",\"name\":\"d\",\"bytes\":500,\"files\":4}\n"
            "{\"path\":\"/a\",\"name\":\"a\",\"bytes\":10,\"files\":1}\n"
            "{\"path\":\"/c\",\"name\":\"c\",\"bytes\":10,\"files\":3}\n");

  // Ctrl+C before or during the measuring: no sizes, arrival order.
  platform::MemoryStream mem2;
  const std::unique_ptr<Printer> p2 = newPrinter(mem2, false);
  src.cancel();
  const SizedTotals t2 = showSized(src.token(), *p2, results, infos);
  p2->flush();
  EXPECT_FALSE(t2.sized);
  EXPECT_EQ(t2.bytes, 0);
  EXPECT_EQ(mem2.str(), "  [1] /a\n  [2] /b\n  [3] /c\n  [4] /d\n");
}

TEST(SearchRunExit, Codes) {
  EXPECT_EQ(exitCode(false, 0), 1);
  EXPECT_EQ(exitCode(false, 1), 0);
  EXPECT_EQ(exitCode(false, 5000), 0);
  EXPECT_EQ(exitCode(true, 0), 130);
  EXPECT_EQ(exitCode(true, 3), 130);
}

// runSearch on a real tree.
class SearchRunWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.mkdir("docs/tesis2024");
    tmp_.write("docs/tesis2024/cap1.txt", std::string(3000, 'x'));
    tmp_.mkdir("viejo/tesis");
    tmp_.write("viejo/tesis/a.txt", std::string(100, 'x'));
    tmp_.mkdir("otros/fotos");
    ops_.openFolder = opener_.fn();
    ops_.newSizer = [](const base::CancelToken& t) { return search::NewSizer(t); };
  }

  struct Run {
    int code;
    std::string out, err;
  };

  Run run(Options opt, const base::CancelToken& token = {}) {
    auto q = query::New(opt.term, opt.kind(), opt.modified, base::Now());
    EXPECT_TRUE(q.has_value());
    platform::MemoryStream out, err;
    const int code = runSearch(token, tmp_.path(), out, err, opt, *q, ops_);
    return {code, out.str(), err.str()};
  }

  static Options term(std::string t) {
    Options c;
    c.term = std::move(t);
    return c;
  }

  testutil::TempDir tmp_;
  Opener opener_;
  Operations ops_;
};

TEST_F(SearchRunWalk, FoundAndNotFound) {
  Options opt = term("TESIS");
  opt.open = true;
  const Run found = run(opt);
  EXPECT_EQ(found.code, 0);
  EXPECT_EQ(found.out.rfind("Buscando ", 0), 0u) << found.out;
  EXPECT_NE(found.out.find(" en " + tmp_.path() + " (" + kHiddenKinds + ": excluidas)\n\n"), std::string::npos);
  EXPECT_NE(found.out.find("] " + tmp_.at("docs/tesis2024") + "\n"), std::string::npos);
  EXPECT_NE(found.out.find("] " + tmp_.at("viejo/tesis") + "\n"), std::string::npos);
  EXPECT_NE(found.out.find("\n\n" + std::string(64, '-') + "\nResultados : "), std::string::npos);
  ASSERT_EQ(opener_.opened.size(), 1u);
  EXPECT_NE(found.out.find(kOpenedLabel + opener_.opened[0] + "\n"), std::string::npos);
  EXPECT_EQ(found.err, "");

  const Run none = run(term("nada-parecido"));
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find(")\n\n" + std::string(64, '-') + "\nResultados : sin coincidencias\n"), std::string::npos)
      << none.out;
  EXPECT_EQ(none.out.find(kOpenedLabel), std::string::npos);
  EXPECT_EQ(opener_.opened.size(), 1u);
}

TEST_F(SearchRunWalk, FailedOpeningIsReportedAfterTheReport) {
  opener_.fail = base::Error("sin explorador");
  Options opt = term("fotos");
  opt.open = true;
  const Run r = run(opt);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find(kOpenedLabel), std::string::npos);
  EXPECT_EQ(r.err, kCannotOpen + "sin explorador\n");
}

TEST_F(SearchRunWalk, SizesSortedLargestFirst) {
  int made = 0;
  ops_.newSizer = [&](const base::CancelToken& t) {
    ++made;
    return search::NewSizer(t);
  };
  Options opt = term("tesis");
  opt.size = true;
  Run r = run(opt);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(made, 1);
  const auto big = r.out.find("2.9 KB  " + tmp_.at("docs/tesis2024") + "\n");
  const auto small = r.out.find("100 bytes  " + tmp_.at("viejo/tesis") + "\n");
  ASSERT_NE(big, std::string::npos) << r.out;
  ASSERT_NE(small, std::string::npos) << r.out;
  EXPECT_LT(big, small);
  EXPECT_NE(r.out.find("Tamaño     : 3.0 KB en total (2 archivos)\n"), std::string::npos) << r.out;

  // Nothing found: the sizer is never waited on and there is no size line.
  ops_.newSizer = [&](const base::CancelToken&) {
    struct NoWait final : search::Sizer {
      void Add(const std::string&) override { ADD_FAILURE() << "Add without a result"; }
      std::vector<search::SizeInfo> Wait() override {
        ADD_FAILURE() << "Wait without a result";
        return {};
      }
    };
    return std::make_unique<NoWait>();
  };
  opt.term = "nada-parecido";
  r = run(opt);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("Tamaño"), std::string::npos);
}

TEST_F(SearchRunWalk, JsonLinesOnly) {
  Options opt = term("tesis");
  opt.json = true;
  const Run r = run(opt);
  EXPECT_EQ(r.code, 0);
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < r.out.size();) {
    const auto nl = r.out.find('\n', pos);
    lines.push_back(r.out.substr(pos, nl - pos));
    pos = nl + 1;
  }
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0].rfind("{\"path\":\"", 0), 0u);
  EXPECT_NE(lines[0].find("\"name\":\"tesis2024\"}"), std::string::npos) << lines[0];  // docs/...
  EXPECT_NE(lines[1].find("\"name\":\"tesis\"}"), std::string::npos) << lines[1];      // viejo/...

  opt.term = "nada-parecido";
  const Run none = run(opt);
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
}

TEST_F(SearchRunWalk, InterruptedRunStillReports) {
  base::CancelSource src;
  src.cancel();
  Options opt = term("tesis");
  opt.size = true;
  const Run r = run(opt, src.token());
  EXPECT_EQ(r.code, 130);
  EXPECT_NE(r.out.find("Estado     : búsqueda interrumpida (resultados parciales)\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Tamaño"), std::string::npos);
  EXPECT_NE(r.out.find("Tiempo     : "), std::string::npos);
}

}  // namespace
}  // namespace cli
