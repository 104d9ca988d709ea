// A controller's row: its link as the Poll mode's row shows it, whatever the slot's history.
#include <gtest/gtest.h>

#include "cli/ControllerRow.h"
#include "link/ExchangeResult.h"
#include "modes/ControllerTable.h"
#include "pc/Cp866.h"

namespace {

using namespace zorvad;

// A controller that answers, well or badly, is there; one that is silent, or skipped for want of
// an answer, is not. The slot's link flag decides only what the result does not tell: a bad reply
// leaves it as it was, so two sessions would tell the same controller apart by their history.
TEST(ControllerRow, LinkFollowsWhatThePollHeard) {
    struct Case {
        int result;
        int linkOk;
        int included;
        const char* link;
    };
    const Case cases[] = {
        {exchangeOk, 1, 1, "есть"},       {exchangeOk, 0, 1, "есть"},         {exchangeBadReply, 1, 1, "есть"},
        {exchangeBadReply, 0, 1, "есть"}, {exchangeWrongCheck, 0, 1, "есть"}, {exchangeWrongCommand, 0, 1, "есть"},
        {exchangeNoLink, 1, 1, "нет"},    {exchangeNoLink, 0, 1, "нет"},      {exchangeSkipped, 0, 1, "нет"},
        {exchangeSkipped, 1, 0, "искл"},  {exchangeOk, 1, 0, "искл"},
    };
    for (const Case& c : cases) {
        ControllerSlot& slot = controllerTable[3];
        slot = ControllerSlot{};
        slot.linkOk = c.linkOk;
        slot.included = c.included;
        const cli::ControllerRow row = cli::controllerRow(3, c.result);
        EXPECT_EQ(pc::cp866ToUtf8(row.link), c.link) << "result " << c.result << ", linkOk " << c.linkOk;
        EXPECT_EQ(row.linked(), std::string(c.link) == "есть");
    }
}

}  // namespace
