#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "test_util.h"

namespace platform {
namespace {

// Special files named where a small file is expected must neither hang the
// program (a FIFO with no writer) nor exhaust its memory (an endless device).
TEST(ReadBoundedPosix, SpecialFilesAreRefusedWithoutBlocking) {
  testutil::TempDir tmp;
  const std::string fifo = tmp.at("config.toml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/tty")}) {
    auto got = ReadBounded(path, 1 << 20);
    ASSERT_FALSE(got.has_value()) << path;
  }
  EXPECT_EQ(ReadBounded(fifo, 1 << 20).error().message(), "no es un archivo normal");
}

}  // namespace
}  // namespace platform
