// The controller root object's firmware-time conversions and its guarded transaction.

#include "tests/vxk/StorageTestSupport.h"

#include "tests/env/ScopedTimeZone.h"

#include "env/QelaException.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/Spare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

using vxk::dtype::InternalController;

namespace vxktest {
namespace {

using envtest::ScopedTimeZone;

// Firmware clock values count seconds from the start of 2000, so a date at midnight is its day
// offset times this number. For example, 59 * DAY is February 29 (31 days of January plus 28), and
// 366 * DAY is the first second of 2001, because 2000 is a leap year.
constexpr uint32_t DAY = 86400;
// A top byte of 0xFF marks a value as time since power-on, with the seconds in the low 24 bits.
// Dates therefore end at 0xFEFFFFFF, and POWER_ON | 3600 means one hour after power-on.
constexpr uint32_t POWER_ON = 0xFF000000u;

TEST(FirmwareTime, DatesAtHostOffsetZero) {
    ScopedTimeZone utc("UTC0");
    // Zero is a special value for one of the two conversions: its date-time text is empty, while
    // the readable text still shows the epoch.
    struct Row {
        char const* name;
        uint32_t value;
        char const* dateTime;
        char const* readable;
    } const rows[] = {
        {"epoch", 0, "", "Sat Jan 01 00:00:00 2000"},
        {"one second", 1, "20000101000001.000000+000", "Sat Jan 01 00:00:01 2000"},
        {"one day", DAY, "20000102000000.000000+000", "Sun Jan 02 00:00:00 2000"},
        {"leap day noon", 59 * DAY + 12 * 3600, "20000229120000.000000+000", "Tue Feb 29 12:00:00 2000"},
        {"end of 2000", 366 * DAY - 1, "20001231235959.000000+000", "Sun Dec 31 23:59:59 2000"},
        {"2001 starts", 366 * DAY, "20010101000000.000000+000", "Mon Jan 01 00:00:00 2001"},
        {"largest date", 0xFEFFFFFFu, "21350728020759.000000+000", "Thu Jul 28 02:07:59 2135"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.dateTime, InternalController::convertFirmwareTimeToDateTime(row.value));
        EXPECT_EQ(row.readable, InternalController::getDateFromFirmwareTime(row.value));
    }
}

// Both functions take the same seconds as the conversions above. A calendar day counts from 1, so
// 59 days after the epoch is February 29. Elapsed time counts whole units, so 59 days since
// power-on are one month of 31 days and 28 days more: day 28, month 1.
TEST(FirmwareTime, DayAndMonthWithoutCorrection) {
    ScopedTimeZone ahead("UTC-5");  // the day and month ignore the host's offset
    struct Row {
        uint32_t value;
        uint32_t day;
        uint32_t month;
    } const rows[] = {{0, 1, 1}, {30 * DAY, 31, 1}, {59 * DAY + 12 * 3600, 29, 2}, {366 * DAY - 1, 31, 12},
                      {POWER_ON | (59 * DAY + 3661), 28, 1}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(row.day, InternalController::getDateFromMilliSec(row.value));
        EXPECT_EQ(row.month, InternalController::getMonthFromMilliSec(row.value));
    }
}

TEST(FirmwareTime, HostOffsetIsTakenOffAndTheTextStaysUtc) {
    {
        ScopedTimeZone ahead("UTC-1");  // one hour ahead of UTC
        // Two days after the epoch is January 3 at 00:00; one hour less is 23:00 on January 2. The
        // suffix stays +000 because the corrected time is UTC.
        EXPECT_EQ("20000102230000.000000+000", InternalController::convertFirmwareTimeToDateTime(2 * DAY));
    }
    {
        ScopedTimeZone behind("UTC+2");  // two hours behind
        EXPECT_EQ("Sun Jan 02 02:00:00 2000", InternalController::getDateFromFirmwareTime(DAY));
    }
}

TEST(FirmwareTime, CorrectionBeforeTheEpochDoesNotWrap) {
    // A clock value less than the host's offset lands before 2000, not 136 years later.
    ScopedTimeZone ahead("UTC-1");
    // 1 - 3600 is -3599 seconds, so the correction has to be done in a signed or wider type than
    // the 32-bit clock value.
    EXPECT_EQ("19991231230001.000000+000", InternalController::convertFirmwareTimeToDateTime(1));
    EXPECT_EQ("Fri Dec 31 23:00:00 1999", InternalController::getDateFromFirmwareTime(0));
}

TEST(FirmwareTime, PowerOnValuesAreElapsedTime) {
    {
        ScopedTimeZone utc("UTC0");
        EXPECT_EQ("00000000010000.000000+000", InternalController::convertFirmwareTimeToDateTime(POWER_ON | 3600));
        // The readable form of an elapsed time ends in ":000", where the date-time form ends in
        // "+000".
        EXPECT_EQ("00000000010000.000000:000", InternalController::getDateFromFirmwareTime(POWER_ON | 3600));
        // 59 days, 1 hour, 1 minute and 1 second: January's 31 days make one month and 28 days.
        EXPECT_EQ("00000128010101.000000+000",
                  InternalController::convertFirmwareTimeToDateTime(POWER_ON | (59 * DAY + 3661)));
    }
    // A correction larger than the time since power-on shows no elapsed time, never a wrapped one.
    ScopedTimeZone ahead("UTC-2");
    // 3600 seconds less the two hours of offset would be -3600, which is shown as zero.
    EXPECT_EQ("00000000000000.000000+000", InternalController::convertFirmwareTimeToDateTime(POWER_ON | 3600));
}

// ---- guarded transaction ----

class GuardedTransaction : public StorageFixture {};

TEST_F(GuardedTransaction, ForeignExceptionBecomesCodeOneAndTheTransactionEnds) {
    try {
        // The return type has to be spelled out: the body has no return statement, so it would
        // otherwise be deduced as void.
        InternalController::runGuarded("Op", [](fwk::dvapi::TransactionId) -> uint32_t {
            throw std::runtime_error("disk on fire");
        });
        // Reached when runGuarded returns normally; FAIL leaves the test function at once, so a
        // missing exception cannot pass unnoticed.
        FAIL() << "no exception";
    } catch (env::QelaException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("caught unknown exception: ", e.getErrorString());
        EXPECT_EQ("disk on fire", e.getExtra());
        EXPECT_EQ("Op", e.getContext());
    }
    fwk::dvapi::UpdateTransaction next;  // would throw on a transaction left open
    next.end();
}

TEST_F(GuardedTransaction, QelaExceptionPassesAndEventsBeforeItStillApply) {
    fwk::dtype::OID const oid = textOid("Controller 0:Spare99");
    // The creation event is delivered before the throw, and the object is found afterwards: an
    // exception ends the transaction but does not roll it back. The code stays 42 instead of
    // becoming 1.
    EXPECT_EQ(42, failureCode([&] {
                  InternalController::runGuarded("Op", [&](fwk::dvapi::TransactionId t) -> uint32_t {
                      fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(t, new vxk::dtype::Spare(oid, m_Controller));
                      throw QVK_EXCEPTION("Op", 42, "stop");
                  });
              }));
    EXPECT_NE(nullptr, fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    // The callback's result is handed through, and this second transaction can open because the
    // failed one was ended.
    EXPECT_EQ(7u, InternalController::runGuarded("Op", [](fwk::dvapi::TransactionId) -> uint32_t { return 7; }));
}

TEST_F(GuardedTransaction, OwnTransactionDeletionAfterAGuardedOne) {
    // The one-argument deletion opens its own transaction: called after a guarded one ended it
    // works, which shows the guard released the transaction lock.
    fwk::dtype::OID const oid = textOid("Controller 0:Spare98");
    commitCreation(new vxk::dtype::Spare(oid, m_Controller));
    InternalController::runGuarded("Op", [](fwk::dvapi::TransactionId) -> uint32_t { return 0; });
    // A second object with the same OID is enough to name what is to be deleted; the committed
    // instance is not needed.
    m_Controller->deleteRepositoryObject(new vxk::dtype::Spare(oid, m_Controller));
    EXPECT_EQ(nullptr, fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
}

}  // namespace
}  // namespace vxktest
