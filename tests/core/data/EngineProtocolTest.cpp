/*
 * Checks the byte format of engine requests and answers by encoding a value, decoding it and
 * comparing the two. Further tests feed the decoders messages damaged at known places, which must
 * be refused, and compare answers framed in place with those framed by ipc::AppendMessage. The
 * last test goes down to the stream: over socket pairs it checks that receiving keeps to its time
 * limit, turns away an oversized length and tells a closed peer from a silent one. Counts and
 * lengths are little-endian, and texts carry their length, so zero bytes can travel inside them.
 */
#include "core/data/EngineProtocol.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace engineipc;

// Holds the awkward fields: an empty text, a null, a text with a zero byte inside and a non-ASCII
// one. The offsets in DamagedAnswersAreRefused are worked out from these column names, so changing
// a name's length moves the bytes patched there.
EngineResult SampleResult()
{
    EngineResult result;
    result.columns = { "ID", "Name", "L0" };
    result.rows.push_back({ { false, "1003" }, { false, "" }, { true, "" } });
    // The length 3 is given because a string built from the bare literal would end at the zero
    // byte.
    result.rows.push_back({ { false, "1004" }, { false, std::string("a\0b", 3) }, { false, "Größe" } });
    return result;
}

TEST(EngineProtocolTest, RequestsAndAnswersSurviveTheTrip)
{
    std::string name;
    ASSERT_TRUE(DecodeOpen(EncodeOpen("../TRVT_T7MGR.mdb"), name));
    EXPECT_EQ(name, "../TRVT_T7MGR.mdb");

    SelectStatement statement;
    statement.strTable = "Common STR";
    statement.whereColumn = "ID";
    // Below the 32-bit minimum of -2147483648, so a value cut to 32 bits would come back
    // different.
    statement.nWhereValue = -9000000000LL;
    statement.orderColumn = "Name";
    statement.bDescending = true;
    SelectStatement decoded;
    ASSERT_TRUE(DecodeSelect(EncodeSelect(statement), decoded));
    EXPECT_EQ(decoded.strTable, statement.strTable);
    EXPECT_EQ(decoded.whereColumn, statement.whereColumn);
    EXPECT_EQ(decoded.nWhereValue, statement.nWhereValue);
    EXPECT_EQ(decoded.orderColumn, statement.orderColumn);
    EXPECT_TRUE(decoded.bDescending);

    Request kind {};
    ASSERT_TRUE(DecodeRequestKind(EncodeClose(), kind));
    EXPECT_EQ(kind, Request::Close);

    EngineError error;
    error.dwCode = 0x80040E37;
    error.source = "Microsoft JET Database Engine";
    std::uint32_t dwCode = 0;
    EngineError back;
    ASSERT_TRUE(DecodeOpenAnswer(EncodeOpenAnswer(0x80040E37, error), dwCode, back));
    EXPECT_EQ(dwCode, 0x80040E37u);
    EXPECT_EQ(back.source, error.source);
    EXPECT_FALSE(back.description.has_value()) << "a missing description stays missing";

    const EngineResult result = SampleResult();
    bool bSucceeded = false;
    EngineResult got;
    ASSERT_TRUE(DecodeSelectAnswer(EncodeSelectAnswer(true, result, {}), bSucceeded, got, back));
    EXPECT_TRUE(bSucceeded);
    EXPECT_EQ(got.columns, result.columns);
    ASSERT_EQ(got.rows.size(), 2u);
    EXPECT_TRUE(got.rows[0][2].bNull);
    EXPECT_EQ(got.rows[1][1].strText, std::string("a\0b", 3));
    EXPECT_EQ(got.rows[1][2].strText, "Größe");

    // Found by fuzzing: a table whose definition lost its columns has rows all the same.
    EngineResult empty;
    // Without columns a row has no fields to send, so the row count has to carry the four rows.
    empty.rows.resize(4);
    ASSERT_TRUE(DecodeSelectAnswer(EncodeSelectAnswer(true, empty, {}), bSucceeded, got, back));
    // got still held the three sample columns, so this also shows that decoding replaces earlier
    // contents.
    EXPECT_TRUE(got.columns.empty());
    EXPECT_EQ(got.rows.size(), 4u);

    ASSERT_TRUE(DecodeSelectAnswer(EncodeSelectAnswer(false, {}, error), bSucceeded, got, back));
    EXPECT_FALSE(bSucceeded);
    EXPECT_EQ(back.dwCode, error.dwCode);
}

TEST(EngineProtocolTest, AnswersBuiltInPlaceAreFramedAsAppendedOnes)
{
    EngineError error;
    error.dwCode = 0x80040E37;
    error.description = "gone";
    EngineResult large;
    large.columns = { "L0" };
    // The text alone is kMaxMessage bytes long, so the fields around it push the message over the
    // limit.
    large.rows.push_back({ { false, std::string(kMaxMessage, 'x') } });
    struct Case
    {
        bool bSucceeded;
        EngineResult result;
    };
    const Case cases[] = { { true, SampleResult() }, { false, {} }, { true, EngineResult {} } };
    // Both buffers start with other bytes, so a frame length written at the start of the buffer,
    // instead of the start of its own frame, would spoil them and show up in the comparison.
    std::string inPlace = "head";
    std::string appended = "head";
    for (const Case& c : cases) {
        ASSERT_TRUE(AppendSelectAnswer(inPlace, c.bSucceeded, c.result, error));
        ASSERT_TRUE(ipc::AppendMessage(appended, EncodeSelectAnswer(c.bSucceeded, c.result, error), kMaxMessage));
        EXPECT_EQ(inPlace, appended);
    }
    // Too large for a message: refused, and what was there before stays as it was.
    EXPECT_FALSE(AppendSelectAnswer(inPlace, true, large, error));
    EXPECT_EQ(inPlace, appended);
}

TEST(EngineProtocolTest, ABatchOfStatementsSurvivesTheTripAndItsSizeIsKnownAhead)
{
    std::vector<SelectStatement> statements(4);
    statements[0].strTable = "CommonSTR";
    statements[0].whereColumn = "ID";
    statements[0].nWhereValue = 1003;
    statements[0].orderColumn = "ID";
    statements[1].strTable = "T7SYS"; // a scan: no criterion, no order
    statements[2].strTable = std::string("a\0b", 3);
    statements[2].orderColumn = "Name";
    statements[2].bDescending = true;
    statements[3].strTable = "constSTR";
    statements[3].whereColumn = "ID";
    statements[3].nWhereValue = -1;

    // The middle two of the list, and the whole list.
    for (const auto& [first, last] : { std::pair<std::size_t, std::size_t> { 1, 3 }, { 0, 4 } }) {
        SCOPED_TRACE(first);
        // The range is half-open: 1 to 3 sends statements[1] and statements[2]. Starting past 0
        // shows that the encoder honours first.
        const std::string message = EncodeSelectBatch(statements, first, last);
        std::size_t nExpected = kBatchHeadSize;
        // The size is a fixed head plus one share for each statement, so it can be added up
        // without encoding anything.
        for (std::size_t i = first; i < last; ++i)
            nExpected += EncodedBatchShare(statements[i]);
        EXPECT_EQ(message.size(), nExpected);
        Request kind {};
        ASSERT_TRUE(DecodeRequestKind(message, kind));
        EXPECT_EQ(kind, Request::SelectBatch);
        std::vector<SelectStatement> decoded;
        ASSERT_TRUE(DecodeSelectBatch(message, decoded));
        ASSERT_EQ(decoded.size(), last - first);
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            const SelectStatement& sent = statements[first + i];
            EXPECT_EQ(decoded[i].strTable, sent.strTable);
            EXPECT_EQ(decoded[i].whereColumn, sent.whereColumn);
            EXPECT_EQ(decoded[i].nWhereValue, sent.nWhereValue);
            EXPECT_EQ(decoded[i].orderColumn, sent.orderColumn);
            EXPECT_EQ(decoded[i].bDescending, sent.bDescending);
        }
    }

    const std::string good = EncodeSelectBatch(statements, 0, 4);
    std::vector<SelectStatement> one(1);
    one[0].strTable = "x";
    std::vector<SelectStatement> many(kMaxBatch + 1, one[0]);
    struct Case
    {
        const char* name;
        std::string message;
    };
    // Byte 0 is the kind and bytes 1 to 4 are the count: ff ff 00 00 reads as 65535, far more than
    // the four statements that follow. The batch of kMaxBatch + 1 is well formed otherwise, so its
    // number of statements is the reason to refuse it.
    const Case damaged[] = {
        { "a single select", EncodeSelect(statements[0]) },
        { "cut short", good.substr(0, good.size() - 1) },
        { "trailing bytes", good + "x" },
        { "count beyond the message", good.substr(0, 1) + std::string("\xff\xff\x00\x00", 4) + good.substr(5) },
        { "more statements than a batch may hold", EncodeSelectBatch(many, 0, many.size()) },
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        std::vector<SelectStatement> decoded;
        EXPECT_FALSE(DecodeSelectBatch(c.message, decoded));
    }
}

TEST(EngineProtocolTest, DamagedAnswersAreRefused)
{
    const std::string good = EncodeSelectAnswer(true, SampleResult(), {});
    // Overwrites bytes in a copy without changing its length, so the fields after the patch stay
    // at their offsets.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case
    {
        const char* name;
        std::string message;
    };
    // Byte 0 is the kind, byte 1 the flag and bytes 2 to 5 the column count. A name is a four-byte
    // length and its text, so ID takes 6 bytes, Name 8 and L0 6: the row count sits at 2 + 4 + 6 +
    // 8 + 6 = 26, and offset 6 is the length of ID. The last case declares no columns and
    // 0x00400001 = 4194305 rows; the message size cannot bound rows without fields, so they need a
    // limit of their own.
    const Case cases[] = {
        { "empty", "" },
        { "answer to another request", patched(0, "\x01") },
        { "flag that is neither 0 nor 1", patched(1, "\x02") },
        { "cut short", good.substr(0, good.size() - 1) },
        { "trailing bytes", good + "x" },
        { "column count beyond the message", patched(2, std::string("\xff\xff\xff\x0f", 4)) },
        { "row count beyond the message", patched(2 + 4 + 6 + 8 + 6, std::string("\xff\xff\xff\xff", 4)) },
        { "text length beyond the message", patched(6, std::string("\xf0\xff\xff\xff", 4)) },
        { "more empty rows than an answer may hold", std::string("\x02\x01\x00\x00\x00\x00\x01\x00\x40\x00", 10) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool bSucceeded = false;
        EngineResult result;
        EngineError error;
        EXPECT_FALSE(DecodeSelectAnswer(c.message, bSucceeded, result, error));
        // A refused answer must leave no rows behind that a caller could take for data.
        EXPECT_TRUE(result.rows.empty());
    }
    std::uint32_t dwCode = 0;
    EngineError error;
    EXPECT_FALSE(DecodeOpenAnswer(EncodeOpenAnswer(0, {}) + "x", dwCode, error));
    EXPECT_FALSE(DecodeCloseAnswer(EncodeOpen("a")));
}

TEST(EngineProtocolTest, ReceivingWaitsABoundedTimeAndRefusesHugeFrames)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    std::string payload;
    // Nothing sent: the wait ends.
    EXPECT_EQ(ReceiveMessage(sv[0], payload, 50), ReceiveStatus::TimedOut);
    // Half a message: the wait for the rest ends too.
    ASSERT_EQ(::write(sv[1],
                  "\x05\x00\x00\x00"
                  "ab",
                  6),
        6);
    // The prefix announces five bytes and two came. The literal above is split because a hex
    // escape takes in every hex digit after it, and a and b are hex digits.
    EXPECT_EQ(ReceiveMessage(sv[0], payload, 50), ReceiveStatus::TimedOut);

    // A new pair, because the broken-off message has left the first stream in the middle of a
    // frame.
    int fresh[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fresh), 0);
    ASSERT_EQ(::write(fresh[1], "\x00\x00\x00\x10", 4), 4); // 256 MiB
    // Only the length was sent, so Malformed rather than TimedOut shows that it is refused before
    // any wait for the payload.
    EXPECT_EQ(ReceiveMessage(fresh[0], payload, 50), ReceiveStatus::Malformed);

    // A large message in pieces arrives whole; a closed peer is told apart.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string big(3 << 20, 'q');
    // Sending 3 MiB can block until the other end reads, so it needs a thread of its own; on one
    // thread the send could wait forever.
    std::thread writer([&] { EXPECT_TRUE(SendMessage(pair[1], big)); });
    EXPECT_EQ(ReceiveMessage(pair[0], payload, 10000), ReceiveStatus::Received);
    writer.join();
    EXPECT_EQ(payload, big);
    ::close(pair[1]);
    // The large message has been read in full, so what remains is the end of the stream, which
    // must not pass for a timeout.
    EXPECT_EQ(ReceiveMessage(pair[0], payload, 50), ReceiveStatus::Closed);
    EXPECT_FALSE(SendMessage(pair[0], "x")) << "no SIGPIPE, just false";
    // pair[1] is left out because it is closed already; a second close could hit a descriptor
    // number that has been given out again.
    for (int fd : { sv[0], sv[1], fresh[0], fresh[1], pair[0] })
        ::close(fd);
}

} // namespace
