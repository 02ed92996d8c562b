// mailto: links without attachments.
#include <gtest/gtest.h>

#include "parsed.hpp"
#include "routing/mail_link.hpp"

namespace keluna {
namespace {

using testing_support::must_parse;

// A field goes when its whole name, percent-decoded and in any case, is "attach" or "attachment",
// so %61ttach and a bare attach without a value go too, while attachments and attacher stay. When
// no field is left, the question mark goes as well. The word inside another field's value, in the
// fragment or in a link that is not mailto: changes nothing.
TEST(MailLink, AttachmentFieldsAreDroppedInAnyCase) {
    const struct {
        const char* link;
        const char* handed_over;
    } cases[] = {
        {"mailto:?attach=/home/user/.ssh/id_rsa", "mailto:"},
        {"mailto:a@b.example?subject=Hi&ATTACH=/etc/passwd&body=x",
         "mailto:a@b.example?subject=Hi&body=x"},
        {"mailto:a@b.example?Attachment=%2Fetc%2Fshadow", "mailto:a@b.example"},
        {"mailto:a@b.example?%61ttach=x&attach", "mailto:a@b.example"},
        {"mailto:a@b.example?subject=attach%3D1&cc=c@d.example",
         "mailto:a@b.example?subject=attach%3D1&cc=c@d.example"},
        {"mailto:a@b.example?attachments=x&attacher=y",
         "mailto:a@b.example?attachments=x&attacher=y"},
        {"mailto:a@b.example#attach=x", "mailto:a@b.example#attach=x"},
        {"https://site.example/?attach=x", "https://site.example/?attach=x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(without_attachments(must_parse(c.link)).href(), c.handed_over) << c.link;
    }
}

}  // namespace
}  // namespace keluna
