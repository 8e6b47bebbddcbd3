// One read of a printer at a time: a second reader of the same address
// waits for the first; readers of other addresses do not.
#include "serve/fleet/printers_in_flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tolv::tool {
namespace {

TEST(PrintersInFlight, ASecondReadOfOnePrinterWaitsForTheFirst) {
    PrintersInFlight in_flight;
    std::atomic<bool> second_reading{false};
    std::thread second;
    {
        const PrintersInFlight::Hold first = in_flight.hold("192.0.2.10");
        second = std::thread([&] {
            const PrintersInFlight::Hold hold = in_flight.hold("192.0.2.10");
            second_reading = true;
        });
        // Another printer is read meanwhile (this thread would block here
        // if every address shared one hold).
        { const PrintersInFlight::Hold other = in_flight.hold("192.0.2.11"); }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for the second to (wrongly) enter
        EXPECT_FALSE(second_reading);
        EXPECT_TRUE(in_flight.busy("192.0.2.10"));
    }
    second.join();
    EXPECT_TRUE(second_reading);
    EXPECT_FALSE(in_flight.busy("192.0.2.10"));
}

}  // namespace
}  // namespace tolv::tool
