// Standard output that takes nothing more: a failed write (a full disk) stops
// the search and ends every road with the error and code 2; a reader that
// went away stays a quiet end with the road's own code.
#include "cli/outwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/apps.h"
#include "cli/cli.h"
#include "search/size.h"
#include "test_util.h"

namespace cli {
namespace {

using ::testing::HasSubstr;

const std::string kNoSpace = "error: no se pudo escribir la salida: no queda espacio en el disco\n";

// A stream with room for `room` bytes, like a tiny disk: the write that does
// not fit puts in what fits and ends with `then`, as do all after it.
struct TinyDisk final : platform::Stream {
  std::size_t room;
  platform::WriteResult then;
  std::string text;
  int calls = 0;

  explicit TinyDisk(std::size_t r, platform::WriteResult t = {platform::WriteResult::Status::Failed,
                                                              base::Error("no queda espacio en el disco")})
      : room(r), then(std::move(t)) {}
  void Write(std::string_view s) override { (void)WriteChecked(s); }
  platform::WriteResult WriteChecked(std::string_view s) override {
    ++calls;
    const std::size_t fits = std::min(s.size(), room - text.size());
    text.append(s.substr(0, fits));
    if (fits < s.size()) return then;
    return {};
  }
};

const platform::WriteResult kGone{platform::WriteResult::Status::ReaderGone, {}};

TEST(OutputWatch, TheFirstWriteThatFailsStopsEveryLaterOne) {
  for (const bool failure : {true, false}) {
    SCOPED_TRACE(failure ? "failure" : "reader gone");
    TinyDisk disk = failure ? TinyDisk(5) : TinyDisk(5, kGone);
    int stops = 0;
    WatchedStream w(disk, [&] { ++stops; });
    EXPECT_TRUE(w.WriteChecked("abc").written());
    EXPECT_FALSE(w.stopped());
    EXPECT_FALSE(w.WriteChecked("defg").written());
    w.Write("h");
    EXPECT_EQ(w.WriteChecked("i").status, disk.then.status);  // the same answer, the stream not asked again
    EXPECT_EQ(disk.calls, 2);
    EXPECT_EQ(disk.text, "abcde");
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(w.stopped());
    EXPECT_EQ(w.failed(), failure);
    EXPECT_EQ(w.failure().message(), failure ? "no queda espacio en el disco" : "");
  }
}

// Run with the outside operations of a test and no preferences file.
class OutputFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    ops_.loadPrefs = []() -> base::Result<::config::Config> { return ::config::Config{}; };
  }

  int run(platform::Stream& out, std::vector<std::string> args) {
    err_.Clear();
    return cli::Run(args, out, err_, "1.4.0", ops_);
  }

  Operations ops_;
  platform::MemoryStream err_;
};

TEST_F(OutputFailures, EveryRoadReportsAFailedWriteAndEndsWith2) {
  testutil::TempDir tmp;
  for (int i = 0; i < 50; ++i) tmp.mkdir("r/tesis-" + std::to_string(i));
  ops_.findApps = [](const auto&) -> base::Result<std::vector<apps::App>> {
    return std::vector<apps::App>{{"Chrome", "C:\\Apps\\Chrome", "", "", ""}};
  };
  testutil::ScopedEnv config("QLV_CONFIG", tmp.at("conf/config.toml"));
  const std::vector<std::vector<std::string>> roads = {
      {"tesis", "-p", tmp.at("r")},
      {"tesis", "--json", "-p", tmp.at("r")},
      {"zzz", "-p", tmp.at("r")},  // nothing found: the summary's write fails
      {"--apps"},
      {"--help"},
      {},  // the help, since this is no console
      {"--version"},
      {"--config"},
  };
  for (const auto& args : roads) {
    SCOPED_TRACE(::testing::PrintToString(args));
    TinyDisk disk(10);
    EXPECT_EQ(run(disk, args), 2);
    EXPECT_EQ(err_.str(), kNoSpace);
    EXPECT_EQ(disk.text.size(), 10u);
  }
}

// The sizer is handed the walk's stop; a failed write must set it.
struct StopSeen final : search::Sizer {
  void Add(const std::string&) override {}
  std::vector<search::SizeInfo> Wait() override { return {}; }
};

TEST_F(OutputFailures, AFailedWriteStopsTheSearch) {
  testutil::TempDir tmp;
  tmp.mkdir("r/tesis");
  std::optional<base::CancelToken> stop;
  ops_.newSizer = [&](const base::CancelToken& t) {
    stop = t;
    return std::make_unique<StopSeen>();
  };
  TinyDisk disk(0);  // the header already fails
  EXPECT_EQ(run(disk, {"tesis", "-s", "-p", tmp.at("r")}), 2);
  EXPECT_EQ(err_.str(), kNoSpace);
  ASSERT_TRUE(stop.has_value());
  EXPECT_TRUE(stop->cancelled());
}

TEST_F(OutputFailures, AReaderThatWentAwayIsAQuietEndWithTheRoadsCode) {
  ops_.findApps = [](const auto&) -> base::Result<std::vector<apps::App>> {
    return std::vector<apps::App>{{"Chrome", "C:\\Apps\\Chrome", "", "", ""}};
  };
  testutil::TempDir tmp;
  tmp.mkdir("r/tesis");
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"zzz", "-p", tmp.at("r")}, 1},
      {{"--apps"}, 0},
      {{"--version"}, 0},
      {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TinyDisk pipe(0, kGone);
    EXPECT_EQ(run(pipe, c.args), c.code);
    EXPECT_EQ(err_.str(), "");
  }
}

}  // namespace
}  // namespace cli
