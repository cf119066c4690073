// The engine's own curl_easy_setopt and curl_easy_getinfo forward one value of whatever type the
// option takes; a value passed on as the wrong type reads garbage in the library. Each case reads a
// local file through libcurl with an option of one type that changes the result.

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <functional>
#include <string>

namespace {

// Appends each chunk to the std::string given as CURLOPT_WRITEDATA and reports all size * count
// bytes as taken, so the transfer goes on.
size_t collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// Taking no bytes counts as a failed write: libcurl ends the transfer with CURLE_WRITE_ERROR and
// the body stays empty.
size_t refuse(char*, size_t, size_t, void*)
{
    return 0;
}

// Sixteen characters; offsets count into it directly, so resuming from 4 leaves the twelve
// characters from '4' on.
const char kContent[] = "0123456789abcdef";

TEST(LazyCurlTest, EachKindOfOptionValueReachesTheLibrary)
{
    TemporaryFolder folder;
    const std::string url = "file://" + folder.write("content.txt", kContent);
    static const char kCertificate[] = "not a certificate";
    struct curl_blob blob = { const_cast<char*>(kCertificate), sizeof kCertificate - 1, CURL_BLOB_COPY };

    // set applies one option to a fresh handle; result is what curl_easy_perform must return and
    // body what collect gathered. The range 2-5 is inclusive: four characters.
    const struct {
        const char* name;
        std::function<CURLcode(CURL*)> set;
        CURLcode result;
        std::string body;
    } cases[] = {
        { "no option", [](CURL*) { return CURLE_OK; }, CURLE_OK, kContent },
        { "long", [](CURL* curl) { return curl_easy_setopt(curl, CURLOPT_RESUME_FROM, 4L); }, CURLE_OK,
            "456789abcdef" },
        { "off_t", [](CURL* curl) { return curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(10)); },
            CURLE_OK, "abcdef" },
        // Cut to 32 bits it would be 0: the whole file.
        { "off_t beyond 32 bits",
            [](CURL* curl) { return curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(1) << 40); },
            CURLE_BAD_DOWNLOAD_RESUME, "" },
        { "function",
            [](CURL* curl) { return curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, refuse); },
            CURLE_WRITE_ERROR, "" },
        { "pointer: a range",
            [](CURL* curl) { return curl_easy_setopt(curl, CURLOPT_RANGE, "2-5"); }, CURLE_OK, "2345" },
        { "blob", [&](CURL* curl) { return curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &blob); }, CURLE_OK,
            kContent },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CURL* curl = curl_easy_init();
        ASSERT_NE(curl, nullptr);
        std::string body;
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
        // Installed before c.set, so the function case replaces it with refuse.
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body), CURLE_OK);
        // Setting succeeds in every case, the offset beyond 32 bits too; that failure shows only
        // when the transfer runs.
        EXPECT_EQ(c.set(curl), CURLE_OK);
        EXPECT_EQ(curl_easy_perform(curl), c.result);
        EXPECT_EQ(body, c.body);
        curl_easy_cleanup(curl);
    }
}

TEST(LazyCurlTest, AnOptionOfNoKnownTypeIsRefused)
{
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    // Numbers far past any real option in the blob and long ranges: the type range alone does not
    // make an option known.
    EXPECT_EQ(curl_easy_setopt(curl, static_cast<CURLoption>(CURLOPTTYPE_BLOB + 20000), 1L),
        CURLE_UNKNOWN_OPTION);
    EXPECT_EQ(curl_easy_setopt(curl, static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999), 1L), CURLE_UNKNOWN_OPTION);
    curl_easy_cleanup(curl);
}

TEST(LazyCurlTest, EachKindOfInformationIsWrittenToTheCallersVariable)
{
    TemporaryFolder folder;
    const std::string url = "file://" + folder.write("content.txt", kContent);
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);

    // Each output starts at a value the call would not leave, so one left unwritten fails its
    // check.
    char* effective = nullptr;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
    EXPECT_STREQ(effective, url.c_str());
    long code = -1;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
    EXPECT_EQ(code, 0);
    curl_off_t size = -1;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &size), CURLE_OK);
    EXPECT_EQ(size, curl_off_t(sizeof kContent - 1));
    double seconds = -1;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &seconds), CURLE_OK);
    EXPECT_GE(seconds, 0.0);
    // Seeded non-null, so reading nullptr shows the call wrote it: a file transfer gathers no
    // cookies.
    struct curl_slist* cookies = reinterpret_cast<struct curl_slist*>(1);
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies), CURLE_OK);
    EXPECT_EQ(cookies, nullptr);
    curl_easy_cleanup(curl);
}

} // namespace
