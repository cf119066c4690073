/*
 * Parses JSON text with a rapidjson Reader in iterative mode and feeds its events to a DepthCut
 * filter that builds the document. The filter counts open containers. When a container would open
 * past kStudioJsonMaxDepth, it writes a null in its place and swallows every event up to the
 * container's matching end, so the document never nests deeper than the limit.
 */
#include "studio/StudioJson.h"

#include "platform/LKCommon.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace lark::extension {

namespace {

// Passes the parser's events on to the document, replacing every container that starts deeper than
// the limit by a null and dropping what it holds.
class DepthCut {
public:
    explicit DepthCut(rapidjson::Document& document) : m_document(document) {}

    bool cut() const { return m_cut; }

    bool Null() { return m_skipping ? true : m_document.Null(); }
    bool Bool(bool b) { return m_skipping ? true : m_document.Bool(b); }
    bool Int(int i) { return m_skipping ? true : m_document.Int(i); }
    bool Uint(unsigned u) { return m_skipping ? true : m_document.Uint(u); }
    bool Int64(int64_t i) { return m_skipping ? true : m_document.Int64(i); }
    bool Uint64(uint64_t u) { return m_skipping ? true : m_document.Uint64(u); }
    bool Double(double d) { return m_skipping ? true : m_document.Double(d); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool copy)
    {
        return m_skipping ? true : m_document.RawNumber(str, length, copy);
    }
    bool String(const char* str, rapidjson::SizeType length, bool copy)
    {
        return m_skipping ? true : m_document.String(str, length, copy);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool copy)
    {
        return m_skipping ? true : m_document.Key(str, length, copy);
    }
    bool StartObject() { return start(true); }
    bool EndObject(rapidjson::SizeType count) { return end(true, count); }
    bool StartArray() { return start(false); }
    bool EndArray(rapidjson::SizeType count) { return end(false, count); }

private:
    bool start(bool object)
    {
        // m_depth counts the open containers written to the document, and m_skipping counts those
        // inside a cut one. With the limit at 128, the 129th nested container becomes a null, and
        // anything deeper inside it only moves m_skipping up and down.
        if (m_skipping) {
            ++m_skipping;
            return true;
        }
        if (m_depth == kStudioJsonMaxDepth) {
            m_cut = true;
            m_skipping = 1;
            return m_document.Null();
        }
        ++m_depth;
        return object ? m_document.StartObject() : m_document.StartArray();
    }

    bool end(bool object, rapidjson::SizeType count)
    {
        // The end of the cut container itself brings m_skipping from 1 to 0 and writes nothing,
        // since its null was written at its start.
        if (m_skipping) {
            --m_skipping;
            return true;
        }
        --m_depth;
        return object ? m_document.EndObject(count) : m_document.EndArray(count);
    }

    rapidjson::Document& m_document;
    int m_depth = 0;
    int m_skipping = 0;
    bool m_cut = false;
};

} // namespace

bool parseStudioJson(rapidjson::Document& document, const char* text, size_t size)
{
    document.SetNull();
    if (!text)
        return false;
    rapidjson::MemoryStream stream(text, size);
    DepthCut cut(document);
    bool parsed = false;
    // Populate calls this with the document. The result is kept in parsed, because a failed parse
    // can leave the document partly built.
    auto generate = [&](rapidjson::Document&) {
        rapidjson::Reader reader;
        parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(stream, cut).IsError();
        return parsed;
    };
    document.Populate(generate);
    if (!parsed) {
        // On a parse error the partial document is cleared, so the caller sees null.
        document.SetNull();
        return false;
    }
    if (cut.cut())
        LKLog("JSON export nested deeper than %d levels: the deeper values are left out", kStudioJsonMaxDepth);
    return true;
}

} // namespace lark::extension
