/*
 * Checks the messages between host and helper as plain byte strings, without starting a process.
 * Requests and answers are encoded and decoded again to show that nothing is lost, then cut,
 * extended or forged to show that the decoders refuse them. A decoder returns false for bytes it
 * cannot accept, while an error status in a well-formed answer still decodes and arrives with its
 * text.
 */
#include "core/help/ChmProtocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace chmipc;

TEST(ChmProtocolTest, RequestsRoundTrip)
{
    std::string strPath;
    ASSERT_TRUE(DecodeOpen(EncodeOpen("/tmp/a b.chm"), strPath));
    EXPECT_EQ(strPath, "/tmp/a b.chm");
    std::uint32_t nHandle = 0;
    std::string strObject;
    ASSERT_TRUE(DecodeRead(EncodeRead(7, "/sub/p.htm"), nHandle, strObject));
    EXPECT_EQ(nHandle, 7u);
    EXPECT_EQ(strObject, "/sub/p.htm");
    // These three requests carry just a handle and share one decoder, which is told the kind to
    // expect. An extra byte at the end makes it refuse the request.
    for (Request kind : { Request::Close, Request::List, Request::SystemRecords }) {
        const std::string request = kind == Request::Close ? EncodeClose(9)
            : kind == Request::List                        ? EncodeList(9)
                                                           : EncodeSystemRecords(9);
        Request decoded {};
        ASSERT_TRUE(DecodeRequestKind(request, decoded));
        EXPECT_EQ(decoded, kind);
        EXPECT_TRUE(DecodeHandleRequest(request, kind, nHandle));
        EXPECT_EQ(nHandle, 9u);
        EXPECT_FALSE(DecodeHandleRequest(request + "x", kind, nHandle));
    }
    Request kind {};
    EXPECT_FALSE(DecodeRequestKind("", kind));
    EXPECT_FALSE(DecodeRequestKind(std::string(1, '\x09'), kind));
    EXPECT_FALSE(DecodeOpen(EncodeOpen("/a.chm").substr(0, 4), strPath));
}

TEST(ChmProtocolTest, AnswersRoundTrip)
{
    ChmStatus status {};
    std::uint32_t nHandle = 0;
    std::string strError;
    ASSERT_TRUE(DecodeOpenAnswer(EncodeOpenAnswer(ChmStatus::Ok, 5, {}), status, nHandle, strError));
    EXPECT_EQ(status, ChmStatus::Ok);
    EXPECT_EQ(nHandle, 5u);
    ASSERT_TRUE(DecodeOpenAnswer(EncodeOpenAnswer(ChmStatus::NotHelpFile, 0, "no"), status, nHandle, strError));
    EXPECT_EQ(status, ChmStatus::NotHelpFile);
    EXPECT_EQ(strError, "no");

    // The second size is above 4294967295, the largest 32-bit value, so it survives only if sizes
    // travel as 64 bits.
    const std::vector<ChmObject> objects { { "/a.htm", 10 }, { "/b/c.gif", 5000000000ull } };
    std::vector<ChmObject> decoded;
    ASSERT_TRUE(DecodeListAnswer(EncodeListAnswer(ChmStatus::Ok, objects, {}), status, decoded, strError));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[1].strPath, "/b/c.gif");
    EXPECT_EQ(decoded[1].nSize, 5000000000ull);

    SystemRecords records;
    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop after "sys".
    records.system = std::string("sys\0tem", 7);
    // An empty record is not the same as an absent one: strings must come back present and empty,
    // while windows, never set, must come back without a value.
    records.strings = "";
    SystemRecords back;
    ASSERT_TRUE(
        DecodeSystemRecordsAnswer(EncodeSystemRecordsAnswer(ChmStatus::Ok, records, {}), status, back, strError));
    EXPECT_EQ(back.system, records.system);
    EXPECT_FALSE(back.windows.has_value());
    EXPECT_EQ(back.strings, std::string());
    EXPECT_TRUE(DecodeCloseAnswer(EncodeCloseAnswer()));
}

// A helper gone wrong may send anything: wrong kinds, statuses it may not give, counts
// beyond the bytes, trailing bytes. None of it decodes, and nothing large is allocated.
TEST(ChmProtocolTest, HostileAnswersAreRefused)
{
    // Builds the two bytes that start an answer, kind and status, so that a test can put anything
    // behind them.
    auto head = [](Request kind, std::uint8_t status) {
        return std::string { static_cast<char>(kind), static_cast<char>(status) };
    };
    ChmStatus status {};
    EXPECT_FALSE(DecodeHead(head(Request::List, 0), Request::Read, status));
    // Damaged is a verdict of the host, not of the helper, so it is refused although it is a valid
    // ChmStatus.
    EXPECT_FALSE(DecodeHead(head(Request::Read, static_cast<std::uint8_t>(ChmStatus::Damaged)), Request::Read, status));
    EXPECT_FALSE(DecodeHead(head(Request::Read, 200), Request::Read, status));
    EXPECT_FALSE(DecodeHead(head(Request::Read, 0).substr(0, 1), Request::Read, status));
    EXPECT_TRUE(DecodeHead(head(Request::Read, 1), Request::Read, status));
    EXPECT_EQ(status, ChmStatus::NotFound);

    std::vector<ChmObject> objects;
    std::string strError;
    // The count claims far more objects than the 40 bytes behind it could hold. It has to be
    // checked against the remaining bytes before any memory is reserved for it.
    const std::string manyObjects = head(Request::List, 0) + std::string("\xff\xff\xff\x0f", 4) + std::string(40, 'x');
    EXPECT_FALSE(DecodeListAnswer(manyObjects, status, objects, strError));
    EXPECT_TRUE(objects.empty());
    // Here the count is a modest one, but the name's length runs far past the eight bytes that
    // follow.
    const std::string longName = head(Request::List, 0) + std::string("\x01\0\0\0", 4)
        + std::string("\xff\xff\xff\x7f", 4) + std::string(8, 'x');
    EXPECT_FALSE(DecodeListAnswer(longName, status, objects, strError));
    EXPECT_FALSE(
        DecodeListAnswer(EncodeListAnswer(ChmStatus::Ok, { { "/a", 1 } }, {}) + "x", status, objects, strError));

    std::uint32_t nHandle = 0;
    EXPECT_FALSE(DecodeOpenAnswer(EncodeOpenAnswer(ChmStatus::Ok, 1, {}) + "x", status, nHandle, strError));
    EXPECT_FALSE(DecodeOpenAnswer(head(Request::Open, 0), status, nHandle, strError));
    EXPECT_FALSE(DecodeCloseAnswer(head(Request::Close, 3)));

    SystemRecords records;
    const std::string badFlag = head(Request::SystemRecords, 0) + std::string(1, '\x02');
    EXPECT_FALSE(DecodeSystemRecordsAnswer(badFlag, status, records, strError));
    const std::string cut
        = EncodeSystemRecordsAnswer(ChmStatus::Ok, SystemRecords { std::string(100, 's'), {}, {} }, {});
    // An answer one byte short is refused as a whole, and no record from it reaches the caller.
    EXPECT_FALSE(DecodeSystemRecordsAnswer(cut.substr(0, cut.size() - 1), status, records, strError));
    EXPECT_FALSE(records.system.has_value());
}
