// The console layer of the terminal module, under the names the command line
// has always used.
#pragma once

#include "termui/console.h"

namespace cli {

using termui::enableANSI;
using termui::InterruptCapture;
using termui::isInteractive;
using termui::MemoryStream;
using termui::StdErr;
using termui::StdFile;
using termui::StdOut;
using termui::Stream;
using termui::supportsColor;

}  // namespace cli
