#include "InputFile.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace vellorin::cli {

FileBytes ReadInput(const Options& options) {
    const std::uint64_t limit = options.maxInputSize ? *options.maxInputSize : DefaultInputLimit();
    if (options.workbook == "-") {
        // Read the descriptor itself: a stream iterator would take a read error for the
        // end of the input and convert a workbook cut short.
        return FileBytes::ReadDescriptor(STDIN_FILENO, "standard input", limit);
    }
    return FileBytes::Read(options.workbook, limit);
}

namespace {

char gBusErrorMessage[1024];
std::size_t gBusErrorLength = 0;

extern "C" void OnBusError(int) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, gBusErrorMessage, gBusErrorLength);
    ::_exit(1);
}

} // namespace

void ReportBusErrorsFor(const std::string& workbook) {
    // A line of progress may stand on the terminal: the message starts a fresh one.
    const std::string message = (::isatty(STDERR_FILENO) == 1 ? "\r\x1b[K" : "") +
                                std::string("vellorin-convert: \"") + workbook +
                                "\" changed while it was being read\n";
    gBusErrorLength = std::min(message.size(), sizeof gBusErrorMessage);
    std::memcpy(gBusErrorMessage, message.data(), gBusErrorLength);
    struct sigaction action {};
    action.sa_handler = OnBusError;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace vellorin::cli
