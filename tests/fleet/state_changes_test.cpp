// The log says when a printer's state changes, once, and nothing while it
// stays as it was.
#include <gtest/gtest.h>

#include "serve/fleet/state_changes.h"

using namespace tolv::tool;

namespace {
// Builds a poll that answered, mapping each section name to its error text; an empty text means
// the section was read, so the default is a poll where alerts and supplies both read.
PrinterPoll answered(std::map<std::string, std::string> sections = {{"alerts", ""}, {"supplies", ""}}) {
    PrinterPoll poll;
    poll.answered = true;
    poll.sections = std::move(sections);
    return poll;
}

// Builds a poll that did not answer, with a result code and a reason; the reason is what appears
// in brackets after "does not answer".
PrinterPoll silent(std::int32_t code = -203, const std::string& why = "no answer from 192.0.2.1") {
    PrinterPoll poll;
    poll.error_code = code;
    poll.error = why;
    return poll;
}
}  // namespace

TEST(StateChanges, OneLineForEachChangeNoneWhileItStays) {
    // no_alerts_now_timeout fails the same part as no_alerts but for another reason, and
    // other_error2 differs from other_error only in its text, so the cases show that a new reason
    // alone gives a new line.
    const PrinterPoll ok = answered(), quiet = silent(), refused = silent(-14, "authentication failure"),
                      no_alerts = answered({{"alerts", "genErr"}, {"supplies", ""}}),
                      no_alerts_now_timeout = answered({{"alerts", "no answer"}, {"supplies", ""}}),
                      other_error = silent(0, "no memory"), other_error2 = silent(0, "no memory again");
    // last is the previous poll and last_answer the latest one that answered; nullptr means there
    // is none yet. Part failures are weighed against last_answer: after silence, a part failing as
    // it did before the silence brings only "answers again".
    struct Case {
        const char* what;
        const PrinterPoll* last;
        const PrinterPoll* last_answer;
        const PrinterPoll& now;
        std::vector<std::string> lines;
    };
    const std::string p = "Printer 192.0.2.1: ";
    const Case cases[] = {
        {"a first poll that reads everything", nullptr, nullptr, ok, {}},
        {"a first poll unanswered", nullptr, nullptr, quiet, {p + "does not answer (no answer from 192.0.2.1)"}},
        {"still answering", &ok, &ok, ok, {}},
        {"falls silent", &ok, &ok, quiet, {p + "does not answer (no answer from 192.0.2.1)"}},
        {"stays silent", &quiet, &ok, quiet, {}},
        {"silent, then refused", &quiet, &ok, refused, {p + "does not answer (authentication failure)"}},
        {"another failure without a code", &other_error, nullptr, other_error2, {p + "does not answer (no memory again)"}},
        {"answers again", &quiet, &ok, ok, {p + "answers again"}},
        {"silent from the start, then answers", &quiet, nullptr, ok, {p + "answers for the first time"}},
        {"a part fails", &ok, &ok, no_alerts, {p + "part \"alerts\" cannot be read (genErr)"}},
        {"a part keeps failing", &no_alerts, &no_alerts, no_alerts, {}},
        {"a part fails otherwise", &no_alerts, &no_alerts, no_alerts_now_timeout,
         {p + "part \"alerts\" cannot be read (no answer)"}},
        {"a part is read again", &no_alerts, &no_alerts, ok, {p + "part \"alerts\" is read again"}},
        {"back from silence with the part failing as before", &quiet, &no_alerts, no_alerts, {p + "answers again"}},
        {"a first poll with a part failing", nullptr, nullptr, no_alerts, {p + "part \"alerts\" cannot be read (genErr)"}},
    };
    // An empty vector means nothing is logged; c.what names the failing case.
    for (const Case& c : cases) EXPECT_EQ(state_changes("192.0.2.1", c.last, c.last_answer, c.now), c.lines) << c.what;
}
