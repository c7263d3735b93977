/*
 * Lists the entries of an answers folder or zip, turns one entry into UTF-8 text, folds names for
 * comparison and packs files into a zip in memory. A folder's entry carries a path and is opened
 * when its text is wanted, while a zip's entry brings its bytes from the listing; handInText
 * starts from either and then treats both alike. Zip and document work goes through module entries
 * loaded at run time, which take a request with a callback and its closure and return nonzero on
 * failure. Failures come back as sentences for the user.
 */
#include "hand_ins.h"

#include "i18n.h"
#include "module_interface.h"
#include "module_loader.h"
#include "quote.h"
#include "roster.h"
#include "viewfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The longest document (.docx, .odt, .pdf) read; text files keep MAX_VIEW_FILE_BYTES.
constexpr size_t LONGEST_DOCUMENT = 32u << 20;
// How deep a student's folder of Moodle's download is read (files the student put in folders).
constexpr int DEEPEST_FOLDER = 4;

// The root gets no second slash: "/" and "a" give "/a", while "/tmp" and "a" give "/tmp/a".
std::string joinedPath(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// A bare ".zip" does not count, and the size test comes first so that size() - 4 cannot wrap on a
// shorter path.
bool endsWithZip(const std::string& path)
{
    return path.size() > 4 && (path.compare(path.size() - 4, 4, ".zip") == 0 || path.compare(path.size() - 4, 4, ".ZIP") == 0);
}

// What an entry of a folder is, as lstat tells it (a link is never followed).
HandIn::Kind kindOf(const struct stat& info)
{
    return S_ISREG(info.st_mode) ? HandIn::Kind::File
           : S_ISDIR(info.st_mode) ? HandIn::Kind::Folder
           : S_ISLNK(info.st_mode) ? HandIn::Kind::Link
                                   : HandIn::Kind::NotFile;
}

// The entries of dir (on the disk) as hand-ins named prefix + name, sorted; the folders that
// Moodle names for a student read in their place, down to depth. False with why.
bool folderHandIns(const std::string& dir, const std::string& prefix, int depth, std::vector<HandIn>& handIns,
                   std::string& error)
{
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) {
        error = formatText(_("%s: cannot open the folder: %s"), printableText(dir).c_str(), std::strerror(errno));
        return false;
    }
    // The names are gathered and the folder closed before any recursion, so nested folders do not
    // hold their descriptors open together.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        HandIn handIn;
        handIn.name = prefix + name;
        handIn.path = joinedPath(dir, name);
        struct stat info;
        // An entry lstat cannot read, say one deleted since readdir, is listed as NotFile and does
        // not fail the listing.
        handIn.kind = lstat(handIn.path.c_str(), &info) == 0 ? kindOf(info) : HandIn::Kind::NotFile;
        // At the top, a folder is entered only when moodleName accepts its name with a file under
        // it. Below that the prefix is no longer empty and every folder belongs to one already
        // accepted.
        const bool studentsFolder = prefix.empty() ? moodleName(name + "/x").moodle : true;
        // The top is read at depth 0, so the deepest listing runs at depth 4; a folder found there
        // is listed as a Folder, not entered.
        if (handIn.kind == HandIn::Kind::Folder && studentsFolder && depth < DEEPEST_FOLDER) {
            if (!folderHandIns(handIn.path, handIn.name + "/", depth + 1, handIns, error)) return false;
            continue;
        }
        handIns.push_back(std::move(handIn));
    }
    return true;
}

// A zip's entry handed to the listing.
void zipEntry(void* closure, const char* name, int kind, const char* bytes, size_t size)
{
    auto& handIns = *static_cast<std::vector<HandIn>*>(closure);
    if (kind == ZIP_ENTRY_FOLDER) return;
    HandIn handIn;
    handIn.name = name;
    handIn.inZip = true;
    // A kind not named here becomes Unreadable, and the bytes copied below then hold the reason.
    handIn.kind = kind == ZIP_ENTRY_FILE      ? HandIn::Kind::File
                  : kind == ZIP_ENTRY_LINK    ? HandIn::Kind::Link
                  : kind == ZIP_ENTRY_TOO_LONG ? HandIn::Kind::TooLong
                  : kind == ZIP_ENTRY_OTHER   ? HandIn::Kind::NotFile
                                              : HandIn::Kind::Unreadable;
    handIn.bytes.assign(bytes, size);
    handIns.push_back(std::move(handIn));
}

// Why a document could not be read, in the user's words.
std::string documentFault(const DocumentTextRequest& request)
{
    switch (request.fault) {
    case DOCUMENT_NOT_ZIP:
        return formatText(_("not a document a word processor saved: %s"), request.error);
    case DOCUMENT_NO_PART:
        return formatText(_("not a document a word processor saved: no %s in it"), request.error);
    case DOCUMENT_PART_LONG:
        return formatText(_("its %s is too long to read"), request.error);
    case DOCUMENT_NOT_XML:
        return formatText(_("its text is not XML: %s"), request.error);
    case DOCUMENT_LOCKED:
        return _("the PDF is locked with a password");
    // The remaining faults share the PDF sentence, including DOCUMENT_NOT_PDF, which handInText
    // sets before the call.
    default:
        break;
    }
    return _("not a PDF that can be read");
}

// Receives a module's whole result in one call: assign replaces what was there, so a second call
// would drop the first's bytes.
void takeText(void* closure, const char* text, size_t size)
{
    static_cast<std::string*>(closure)->assign(text, size);
}

// The bytes of a folder's file, at most limit, never through a link; false with why.
bool fileBytes(const std::string& path, size_t limit, std::string& bytes, std::string& why)
{
    // O_NOFOLLOW refuses a link even if it replaced the file after the listing, and O_NONBLOCK
    // keeps the open from waiting on a pipe without a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        why = formatText(_("cannot open: %s"), std::strerror(errno));
        return false;
    }
    struct stat info;
    // Asked of the open descriptor, not the path, so that what is checked is what is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        why = _("not a file");
        return false;
    }
    char buffer[65536];
    bytes.clear();
    bool read = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            why = formatText(_("cannot read: %s"), std::strerror(errno));
            read = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // Checked after each piece, so at most one buffer beyond the limit is held; a file of
        // exactly limit bytes passes.
        if (bytes.size() > limit) {
            why = formatText(_("longer than %zu MiB, not an answers file"), limit >> 20);
            read = false;
            break;
        }
    }
    close(fd);
    return read;
}

// Whether bytes look like UTF-16 or UTF-32 (a byte-order mark, or zero bytes), which the
// answers reader names itself.
bool wideText(const std::string& bytes)
{
    // ASCII letters in UTF-16 have a zero byte each, so such text is recognized even without a
    // byte-order mark.
    return bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0 ||
           bytes.find('\0') != std::string::npos;
}

// bytes, Windows-1252, as UTF-8; false when some byte is none of its characters.
bool fromWindows1252(const std::string& bytes, std::string& text)
{
    iconv_t convert = iconv_open("UTF-8", "WINDOWS-1252");
    if (convert == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = bytes;
    // A Windows-1252 character takes at most three bytes in UTF-8: the euro sign, 0x80, becomes E2
    // 82 AC. The extra 4 keeps the buffer from being empty.
    text.assign(in.size() * 3 + 4, '\0');
    char* from = in.data();
    char* to = text.data();
    size_t left = in.size(), room = text.size();
    const bool converted = iconv(convert, &from, &left, &to, &room) != static_cast<size_t>(-1) && left == 0;
    iconv_close(convert);
    // iconv lowers room by what it wrote, so size less room is the length of the result. After a
    // failure text holds only the part converted so far.
    text.resize(text.size() - room);
    return converted;
}

}  // namespace

bool listHandIns(const std::string& answers, std::vector<HandIn>& handIns, std::string& error)
{
    struct stat info;
    // A folder named "x.zip" is still read as a folder. stat follows a link here, unlike the lstat
    // used for the entries inside.
    if (endsWithZip(answers) && stat(answers.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        auto read = reinterpret_cast<ZipEntriesEntry>(loadModuleEntry(DOCUMENTS_MODULE, ZIP_ENTRIES_ENTRY, error));
        if (read == nullptr) {
            error = printableText(answers) + ": " + error;
            return false;
        }
        ZipEntriesRequest request{answers.c_str(), LONGEST_DOCUMENT, zipEntry, &handIns, {}};
        if (read(&request) != 0) {
            error = formatText(_("%s: cannot read the zip: %s"), printableText(answers).c_str(), request.error);
            return false;
        }
        // Stable, so entries with the same name keep the order in which the zip gave them.
        std::stable_sort(handIns.begin(), handIns.end(), [](const HandIn& a, const HandIn& b) { return a.name < b.name; });
        return true;
    }
    return folderHandIns(answers, "", 0, handIns, error);
}

HandInText handInText(const HandIn& handIn, AnswersForm form)
{
    HandInText read;
    FileContents& contents = read.contents;
    // Failed from the start, so each early return needs only its error; the state turns to Read
    // once the text is complete.
    contents.state = FileContents::State::Failed;
    const bool document = form == AnswersForm::Docx || form == AnswersForm::Odt || form == AnswersForm::Pdf;
    const size_t limit = document ? LONGEST_DOCUMENT : MAX_VIEW_FILE_BYTES;
    std::string bytes;
    // The kind is not looked at here, so the entry should be a File: the bytes of an Unreadable
    // one are a reason, not answers.
    if (handIn.inZip) {
        bytes = handIn.bytes;
        if (bytes.size() > limit) {
            contents.error = formatText(_("longer than %zu MiB, not an answers file"), limit >> 20);
            return read;
        }
    } else if (!fileBytes(handIn.path, limit, bytes, contents.error)) {
        return read;
    }
    std::string text;
    if (document) {
        std::string error;
        auto extract = reinterpret_cast<DocumentTextEntry>(loadModuleEntry(DOCUMENTS_MODULE, DOCUMENT_TEXT_ENTRY, error));
        if (extract == nullptr) {
            contents.error = error;
            return read;
        }
        const int format = form == AnswersForm::Docx ? DOCUMENT_DOCX : form == AnswersForm::Odt ? DOCUMENT_ODT : DOCUMENT_PDF;
        DocumentTextRequest request{bytes.data(), bytes.size(), format, takeText, &text, DOCUMENT_NOT_PDF, {}};
        if (extract(&request) != 0) {
            contents.error = formatText(_("cannot read the document: %s"), documentFault(request).c_str());
            return read;
        }
        read.noRows = form == AnswersForm::Pdf && !hasNumberRows(text);
    } else {
        text = std::move(bytes);
        // Notepad's "ANSI": text that is not UTF-8 and reads as Windows-1252.
        std::string converted;
        // The order matters: UTF-8 stays as it is, and wide text is kept out because FF, FE and
        // zero bytes are all valid Windows-1252 and would convert without complaint. When the
        // conversion fails, text keeps its original bytes.
        if (!wellFormedUtf8(text) && !wideText(text) && fromWindows1252(text, converted)) {
            text = std::move(converted);
            read.note = _("read as Windows-1252 text (Notepad's \"ANSI\")");
        }
        // After the recoding, so that onlineText gets the converted text.
        if (form == AnswersForm::Html) text = onlineText(text);
    }
    contents.state = FileContents::State::Read;
    contents.text = std::move(text);
    return read;
}

std::string personKey(const std::string& name)
{
    utf8proc_uint8_t* folded = nullptr;
    // With UTF8PROC_NULLTERM the length 0 is ignored and the name is read to its zero byte. A
    // negative result, as for malformed UTF-8, falls back to idFolded, and folded is then null,
    // which free accepts.
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(name.c_str()), 0, &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                       UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK));
    std::string text = length < 0 ? idFolded(name) : std::string(reinterpret_cast<const char*>(folded));
    std::free(folded);
    // The apostrophes (', U+2019, U+2018) and the characters Moodle's names drop.
    for (const char* dropped : {"\xE2\x80\x99", "\xE2\x80\x98"}) {
        // The position stays put after an erase because the next characters move into it; each of
        // these apostrophes is three bytes long.
        for (size_t at = text.find(dropped); at != std::string::npos; at = text.find(dropped, at)) text.erase(at, 3);
    }
    std::string key;
    for (const char c : text) {
        if (std::strchr("'&<>\"`|:\\/", c) != nullptr) continue;
        const bool space = c == ' ' || c == '_' || c == '\t';
        // Leading and repeated spaces are skipped, and a single trailing one is removed after the
        // loop: "_Ana__d'Or " becomes "ana dor".
        if (space && (key.empty() || key.back() == ' ')) continue;
        key += space ? ' ' : c;
    }
    if (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

bool zipBytes(const std::vector<std::pair<std::string, std::string>>& files, std::string& bytes, std::string& error)
{
    auto write = reinterpret_cast<ZipWriteEntry>(loadModuleEntry(DOCUMENTS_MODULE, ZIP_WRITE_ENTRY, error));
    if (write == nullptr) return false;
    // These arrays run in parallel and point into files without copying its texts, so files must
    // stay unchanged until write returns.
    std::vector<const char*> names, contents;
    std::vector<size_t> sizes;
    for (const auto& [name, text] : files) {
        names.push_back(name.c_str());
        contents.push_back(text.data());
        sizes.push_back(text.size());
    }
    ZipWriteRequest request{names.data(), contents.data(), sizes.data(), files.size(), takeText, &bytes, {}};
    if (write(&request) != 0) {
        error = request.error;
        return false;
    }
    return true;
}
