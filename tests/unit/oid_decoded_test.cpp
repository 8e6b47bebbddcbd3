// An OID read from a message keeps its BER content and makes its dotted
// text only when asked; comparisons between such OIDs use the contents.
// Every answer must still be the one the texts give.
#include <gtest/gtest.h>

#include <string>

#include "codec_support.h"
#include "snmp/oid_value.h"
#include "snmp/pdu.h"
#include "snmp/value_factory.h"
#include "test_objects.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::testing;

namespace {
// An OID decoded from BER content given in hex.
Owned<IPmsOid> decoded(const char* content_hex, std::int32_t* code = nullptr) {
    auto oid = own(pms_create_oid(nullptr));
    const Bytes content = hex(content_hex);
    const std::int32_t result = CPmsOidValue::of(oid.get())->decode_from(content.data(), content.size());
    if (code != nullptr) *code = result;
    return oid;
}

// An OID set from text and then encoded in a message, so that it too
// remembers a content.
Owned<IPmsOid> encoded(const char* text) {
    IPmsOid* oid = pms_create_oid(nullptr);
    oid->as_value()->set_text(text);
    oid->as_value()->get_count();
    auto pdu = own(pms_create_pdu(nullptr));
    pdu->set_type(0xA0);
    pdu->add(oid->clone(nullptr), pms_create_value(pms_tag::kNull, nullptr));
    auto target = own(community_target(0, "public"));
    encode(pdu.get(), target.get());
    // The encoder remembered the content on the binding's own OID.
    auto kept = own(pdu->get_bindings()->get(0)->get_oid()->clone(nullptr));
    oid->release();
    return kept;
}

Owned<IPmsOid> texted(const char* text) {
    auto oid = own(pms_create_oid(nullptr));
    oid->as_value()->set_text(text);
    return oid;
}
}  // namespace

TEST(DecodedOid, TextCountAndElementsAreTheDecodedOnes) {
    const struct {
        const char* content;
        const char* text;
        std::uint32_t count;
    } cases[] = {
        {"2B", "1.3", 2},
        {"2B0601020101", "1.3.6.1.2.1.1", 7},
        {"2B06010401 82EC78 083B01010401", "1.3.6.1.4.1.46712.8.59.1.1.4.1", 13},
        {"2B06 8F FF FF FF 7F", "1.3.6.4294967295", 4},           // the largest arc
        {"2B06 8001", "1.3.6.1", 4},                              // a leading zero group
        {"8837 01", "2.999.1", 3},                                // a first sub-identifier of two bytes
        {"2B060104018F FF FF FF 7F 0102030405060708090A0B0C", "1.3.6.1.4.1.4294967295.1.2.3.4.5.6.7.8.9.10.11.12", 19},
    };
    for (const auto& c : cases) {
        std::int32_t code = kErrDecode;
        auto oid = decoded(c.content, &code);
        ASSERT_EQ(code, kOk) << c.content;
        EXPECT_EQ(oid->as_value()->get_count(), c.count) << c.content;
        EXPECT_EQ(text_of(oid->as_value()), c.text) << c.content;
        auto copy = own(oid->clone(nullptr));
        EXPECT_EQ(text_of(copy->as_value()), c.text) << c.content;
        EXPECT_EQ(oid->as_value()->get_element(c.count - 1, nullptr),
                  texted(c.text)->as_value()->get_element(c.count - 1, nullptr));
    }
}

TEST(DecodedOid, BadContentIsRefusedAndLeavesItEmpty) {
    for (const char* content : {"2B 86", "2B06 90 80 80 80 00", "2B 8F FF FF FF 7F 00 80"}) {
        std::int32_t code = kOk;
        auto oid = decoded(content, &code);
        EXPECT_EQ(code, kErrDecode) << content;
        EXPECT_EQ(oid->as_value()->get_count(), 0u) << content;
        EXPECT_EQ(text_of(oid->as_value()), "") << content;
    }
}

// Each pair is compared both ways and for equality, with every mix of
// forms; the expected relation is the texts' (textual order, not numeric).
TEST(DecodedOid, ComparisonsAreTheTextsWhateverTheForm) {
    using namespace pms_oid_relation;
    const struct {
        const char* left_content;  // decoded from this content
        const char* right_text;    // the other OID's text
        std::int32_t relation;     // of the left to the right
    } cases[] = {
        {"2B0601020101", "1.3.6.1.2.1.1", kEqual},
        {"2B06010201", "1.3.6.1.2.1.1", kOtherBelow},
        {"2B060102010105", "1.3.6.1.2.1.1", kThisBelow},
        {"2B06010A", "1.3.6.1.9", kBefore},   // "10" < "9" as text, though 10 > 9
        {"2B060109", "1.3.6.1.10", kAfter},
        {"2B0606", "1.3.61", kBefore},
        {"2B068001", "1.3.6.1", kEqual},      // a leading zero group reads as the same arcs
        {"5A", "1.50", kAfter},               // 1.50 encodes as 2.10
        {"2B060106", "1.3.06.1", kAfter},     // a text with a leading zero is not the content's
        {"2B06010401 82EC78 083B0101040101020304050607", "1.3.6.1.4.1.46712.8.59.1.1.4.1", kThisBelow},
    };
    for (const auto& c : cases) {
        auto left = decoded(c.left_content);
        const std::string left_text = text_of(decoded(c.left_content)->as_value());
        const Owned<IPmsOid> rights[] = {texted(c.right_text), encoded(c.right_text)};
        for (const auto& right : rights) {
            std::int32_t result = kErrBadArgument;
            EXPECT_EQ(left->compare(right.get(), &result), c.relation) << c.left_content << " vs " << c.right_text;
            EXPECT_EQ(result, kOk);
            EXPECT_EQ(left->as_value()->equals(right->as_value()), c.relation == kEqual && left_text == c.right_text)
                << c.left_content << " vs " << c.right_text;
        }
        // Two decoded OIDs, and each in the other direction.
        auto fresh = decoded(c.left_content);
        const Bytes right_content = [&] {
            auto e = encoded(c.right_text);
            std::size_t length = 0;
            const std::uint8_t* bytes = CPmsOidValue::of(e.get())->encoded(&length);
            return bytes ? Bytes(bytes, bytes + length) : Bytes();
        }();
        if (right_content.empty() || text_of(decoded(to_hex(right_content).c_str())->as_value()) != c.right_text) {
            continue;  // that text is not what any content decodes to
        }
        auto right = decoded(to_hex(right_content).c_str());
        EXPECT_EQ(fresh->compare(right.get(), nullptr), c.relation) << c.left_content << " vs " << c.right_text;
        EXPECT_EQ(right->compare(texted(left_text.c_str()).get(), nullptr),
                  texted(c.right_text)->compare(texted(left_text.c_str()).get(), nullptr));
    }
}

TEST(DecodedOid, ChangesAfterDecodingWorkOnTheText) {
    auto oid = decoded("2B0601020101");
    auto copy = own(pms_create_oid(nullptr));
    ASSERT_EQ(copy->as_value()->assign(oid->as_value()), kOk);
    EXPECT_EQ(copy->append(5u), kOk);
    EXPECT_EQ(text_of(copy->as_value()), "1.3.6.1.2.1.1.5");
    EXPECT_EQ(text_of(oid->as_value()), "1.3.6.1.2.1.1");
    EXPECT_EQ(copy->compare(oid.get(), nullptr), pms_oid_relation::kThisBelow);
    EXPECT_EQ(oid->remove_prefix("1.3.6.1"), kOk);
    EXPECT_EQ(text_of(oid->as_value()), "2.1.1");
    EXPECT_EQ(oid->as_value()->get_count(), 3u);
    auto again = decoded("2B0601020101");
    EXPECT_EQ(again->erase(2, 2), kOk);
    EXPECT_EQ(text_of(again->as_value()), "1.3.2.1.1");
    EXPECT_EQ(again->compare("1.3.2.1.1", nullptr), pms_oid_relation::kEqual);
}

// The walk places each answer after the OID it asked for by numeric order,
// from the contents where both OIDs have them: arcs whose encodings differ
// in length must still order as numbers.
TEST(DecodedOid, NumericOrderIsTheArcsOrder) {
    const struct {
        const char* left;
        const char* right;
        int order;  // sign
    } cases[] = {
        {"1.3.6.1.4.16381.19", "1.3.6.1.4.46593.120", -1},  // two bytes against three, the first larger
        {"1.3.6.1.4.1.128", "1.3.6.1.4.1.127", 1},
        {"1.3.6.1.4.1.200", "1.3.6.1.4.1.300", -1},
        {"1.3.6.1.10", "1.3.6.1.9", 1},
        {"1.3.6.1", "1.3.6.1.0", -1},
        {"1.3.6.1.2.1", "1.3.6.1.2.1", 0},
        {"2.100.3", "1.39.9", 1},
        {"1.3.6.1.4.4294967295", "1.3.6.1.4.268435456", 1},
    };
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const auto& c : cases) {
        // As decoded (contents), as learnt from text, and as plain text.
        auto decoded_left = decoded(to_hex([&] {
            auto e = encoded(c.left);
            std::size_t length = 0;
            const std::uint8_t* bytes = CPmsOidValue::of(e.get())->encoded(&length);
            return Bytes(bytes, bytes + length);
        }()).c_str());
        auto learnt_right = texted(c.right);
        CPmsOidValue::of(learnt_right.get())->learn_content();
        EXPECT_EQ(sign(CPmsOidValue::numeric_order(decoded_left.get(), learnt_right.get())), c.order)
            << c.left << " vs " << c.right;
        EXPECT_EQ(sign(CPmsOidValue::numeric_order(learnt_right.get(), decoded_left.get())), -c.order)
            << c.right << " vs " << c.left;
        EXPECT_EQ(sign(CPmsOidValue::numeric_order(texted(c.left).get(), texted(c.right).get())), c.order)
            << c.left << " vs " << c.right << " as text";
    }
}
