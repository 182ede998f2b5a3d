// Print markup of any content, through the print stream onto the recording
// desktop printer, as a host's print job would reach it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "print_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qw::print::PrintFixture f;
    f.desktop.metrics = {600, 600, 5100, 6600, 4900, 6400, 50, 50};
    // The markup is recognised at the start of a job.
    const std::string job = "<PWML>" + std::string(reinterpret_cast<const char*>(data), size);
    qw::print::PrintText(f.state, job);
    qw::print::CloseJob(f.state, false);
    return 0;
}
