// The documents module: the zip of a class's hand-ins and the feedback zip, through
// libzip; the paragraphs of a .docx or .odt, through libzip and pugixml; the text of a
// .pdf, through poppler. Loaded by view-steps only when --grade meets one of them, so that
// no other run loads these libraries. Everything is read from and written to memory.
#include "module_interface.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <pugixml.hpp>
#include <zip.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The longest part of a document read (its XML, whatever the zip says it holds).
constexpr zip_uint64_t LONGEST_DOCUMENT_PART = 64u << 20;

void say(char* error, size_t size, const std::string& text)
{
    std::snprintf(error, size, "%s", text.c_str());
}

// What a zip entry is: a folder by its name, a link or another non-file by the Unix mode
// a Unix zip tool keeps in its external attributes, else a file.
int entryKind(zip_t* zip, zip_uint64_t index, const char* name)
{
    const size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '/') return ZIP_ENTRY_FOLDER;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        const mode_t mode = static_cast<mode_t>(attributes >> 16);
        if (S_ISLNK(mode)) return ZIP_ENTRY_LINK;
        if (S_ISDIR(mode)) return ZIP_ENTRY_FOLDER;
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode)) return ZIP_ENTRY_OTHER;
    }
    return ZIP_ENTRY_FILE;
}

// The whole of entry index, at most limit bytes; false with why otherwise.
bool entryBytes(zip_t* zip, zip_uint64_t index, zip_uint64_t limit, std::string& bytes,
                std::string& why, bool& tooLong)
{
    tooLong = false;
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(zip, index, 0, &info) != 0 || (info.valid & ZIP_STAT_SIZE) == 0) {
        why = zip_strerror(zip);
        return false;
    }
    if (info.size > limit) {
        tooLong = true;
        return false;
    }
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (file == nullptr) {
        why = zip_strerror(zip);
        return false;
    }
    bytes.assign(static_cast<size_t>(info.size), '\0');
    const zip_int64_t got = info.size == 0 ? 0 : zip_fread(file, bytes.data(), info.size);
    // One read more reaches the end, where libzip checks the CRC of the bytes read.
    char after;
    const bool read = got == static_cast<zip_int64_t>(info.size) && zip_fread(file, &after, 1) == 0;
    if (!read) why = zip_file_strerror(file);
    zip_fclose(file);
    return read;
}

// A zip held in memory, opened for reading; nullptr with why otherwise.
zip_t* zipInMemory(const char* bytes, size_t size, std::string& why)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    zip_t* zip = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
    if (zip == nullptr) {
        why = zip_error_strerror(&error);
        if (source != nullptr) zip_source_free(source);
    }
    zip_error_fini(&error);
    return zip;
}

// The part named name of a document zip (word/document.xml, content.xml); false with the
// fault and its detail.
bool documentPart(const char* bytes, size_t size, const char* name, std::string& part, int& fault, std::string& why)
{
    zip_t* zip = zipInMemory(bytes, size, why);
    fault = DOCUMENT_NOT_ZIP;
    if (zip == nullptr) return false;
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    bool tooLong = false, read = false;
    if (index >= 0) {
        read = entryBytes(zip, static_cast<zip_uint64_t>(index), LONGEST_DOCUMENT_PART, part, why, tooLong);
        if (tooLong) fault = DOCUMENT_PART_LONG;
    }
    if (index < 0 || tooLong) {
        fault = index < 0 ? DOCUMENT_NO_PART : DOCUMENT_PART_LONG;
        why = name;
    }
    zip_discard(zip);
    return read;
}

// The text of one paragraph of a .docx: its runs' text, w:tab a tab, w:br and w:cr a line
// break.
void docxRuns(const pugi::xml_node& node, std::string& text)
{
    for (const pugi::xml_node& child : node.children()) {
        const std::string name = child.name();
        if (name == "w:t") {
            text += child.text().get();
        } else if (name == "w:tab") {
            text += '\t';
        } else if (name == "w:br" || name == "w:cr") {
            text += '\n';
        } else if (name != "w:p" && name != "w:instrText" && name != "w:delText") {
            docxRuns(child, text);
        }
    }
}

// An .odt paragraph's text: text:s as its count of spaces, text:tab a tab, text:line-break
// a line break; notes and annotations left out.
void odtSpans(const pugi::xml_node& node, std::string& text)
{
    for (const pugi::xml_node& child : node.children()) {
        const std::string name = child.name();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        } else if (name == "text:s") {
            text.append(static_cast<size_t>(std::max(1, child.attribute("text:c").as_int(1))), ' ');
        } else if (name == "text:tab") {
            text += '\t';
        } else if (name == "text:line-break") {
            text += '\n';
        } else if (name != "text:note" && name != "office:annotation") {
            odtSpans(child, text);
        }
    }
}

// Every paragraph under node (those named paragraph, or heading), a line each, in document
// order, through spans for a paragraph's text.
void paragraphs(const pugi::xml_node& node, const char* paragraph, const char* heading,
                void (*spans)(const pugi::xml_node&, std::string&), std::string& text)
{
    for (const pugi::xml_node& child : node.children()) {
        if (std::strcmp(child.name(), paragraph) == 0 || std::strcmp(child.name(), heading) == 0) {
            spans(child, text);
            text += '\n';
        } else {
            paragraphs(child, paragraph, heading, spans, text);
        }
    }
}

// A .docx's or .odt's paragraphs, a line each; false with the fault and its detail.
bool wordText(const DocumentTextRequest& request, std::string& text, int& fault, std::string& why)
{
    const bool docx = request.format == DOCUMENT_DOCX;
    std::string xml;
    if (!documentPart(request.bytes, request.size, docx ? "word/document.xml" : "content.xml", xml, fault, why)) {
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        fault = DOCUMENT_NOT_XML;
        why = parsed.description();
        return false;
    }
    if (docx) {
        paragraphs(document, "w:p", "w:p", docxRuns, text);
    } else {
        paragraphs(document, "text:p", "text:h", odtSpans, text);
    }
    return true;
}

// A .pdf's pages, each in its physical layout (the rows of a matrix stay rows); false with
// the fault.
bool pdfText(const DocumentTextRequest& request, std::string& text, int& fault)
{
    // poppler's complaints about a damaged file stay out of the summary on standard error.
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
        request.bytes, static_cast<int>(request.size)));
    if (!document || document->is_locked()) {
        fault = document ? DOCUMENT_LOCKED : DOCUMENT_NOT_PDF;
        return false;
    }
    for (int p = 0; p < document->pages(); ++p) {
        std::unique_ptr<poppler::page> page(document->create_page(p));
        if (!page) continue;
        const poppler::byte_array utf8 =
            page->text(page->page_rect(), poppler::page::physical_layout).to_utf8();
        // Pages apart by line ends, not the form feed poppler ends a page with.
        for (const char c : utf8) text += c == '\f' ? '\n' : c;
        text += '\n';
    }
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int viewStepsZipEntries(ZipEntriesRequest* request)
{
    int code = 0;
    zip_t* zip = zip_open(request->path, ZIP_RDONLY, &code);
    if (zip == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        say(request->error, sizeof request->error, zip_error_strerror(&error));
        zip_error_fini(&error);
        return 1;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(zip, index, 0);
        if (name == nullptr) continue;
        int kind = entryKind(zip, index, name);
        std::string bytes, why;
        if (kind == ZIP_ENTRY_FILE) {
            bool tooLong = false;
            if (!entryBytes(zip, index, request->limit, bytes, why, tooLong)) {
                kind = tooLong ? ZIP_ENTRY_TOO_LONG : ZIP_ENTRY_UNREADABLE;
                bytes = why;
            }
        }
        request->deliver(request->closure, name, kind, bytes.data(), bytes.size());
    }
    zip_discard(zip);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int viewStepsDocumentText(DocumentTextRequest* request)
{
    std::string text, why;
    const bool read = request->format == DOCUMENT_PDF ? pdfText(*request, text, request->fault)
                                                      : wordText(*request, text, request->fault, why);
    if (!read) {
        say(request->error, sizeof request->error, why);
        return 1;
    }
    request->deliver(request->closure, text.data(), text.size());
    return 0;
}

extern "C" __attribute__((visibility("default"))) int viewStepsZipWrite(ZipWriteRequest* request)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* made = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = made == nullptr ? nullptr : zip_open_from_source(made, ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        say(request->error, sizeof request->error, zip_error_strerror(&error));
        if (made != nullptr) zip_source_free(made);
        zip_error_fini(&error);
        return 1;
    }
    zip_error_fini(&error);
    zip_source_keep(made);
    // Every file dated alike, so that the same feedback makes the same zip.
    constexpr time_t DATED = 315532800;  // 1980-01-01, the first time a zip can hold
    bool added = true;
    for (size_t f = 0; f < request->count && added; ++f) {
        zip_source_t* file = zip_source_buffer(zip, request->bytes[f], request->sizes[f], 0);
        const zip_int64_t index =
            file == nullptr ? -1 : zip_file_add(zip, request->names[f], file, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            if (file != nullptr) zip_source_free(file);
            added = false;
        } else {
            zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), DATED, 0);
        }
    }
    if (!added || zip_close(zip) != 0) {
        say(request->error, sizeof request->error, zip_strerror(zip));
        zip_discard(zip);
        zip_source_free(made);
        return 1;
    }
    std::string bytes;
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_source_stat(made, &info) == 0 && zip_source_open(made) == 0) {
        bytes.resize(static_cast<size_t>(info.size));
        const zip_int64_t got = zip_source_read(made, bytes.data(), info.size);
        zip_source_close(made);
        if (got != static_cast<zip_int64_t>(info.size)) bytes.clear();
    }
    zip_source_free(made);
    if (bytes.empty()) {
        say(request->error, sizeof request->error, "the zip could not be read back");
        return 1;
    }
    request->deliver(request->closure, bytes.data(), bytes.size());
    return 0;
}
