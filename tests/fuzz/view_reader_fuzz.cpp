// libFuzzer target: any bytes as a view file. Reading must end in errors or a view; a view
// must normalize, warn, explain and lay out its sheet, for every kind and both methods,
// without a crash, a hang or a sanitizer report. The bytes are also quoted as messages
// quote what the user typed.
#include "diagnose.h"
#include "explain.h"
#include "quote.h"
#include "sheet_layout.h"
#include "viewfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quotedText(text);
    printableText(text);
    const ViewReading reading = parseViewText(text, "fuzz.view");
    if (!reading.errors.empty()) {
        return 0;
    }
    for (ProjectionKind kind : {PROJ_PARALLEL, PROJ_PERSPECTIVE, PROJ_PERSPECTIVE_TO_PARALLEL}) {
        for (NormalizationMethod method :
             {NormalizationMethod::Documented, NormalizationMethod::Textbook}) {
            ViewNormalization n;
            buildNormalization(reading.settings.view, kind, method, n);
            viewWarnings(reading.settings.view, kind, method, n);
            explainNormalization(reading.settings.view, kind, method, n);
            layoutSheet(drawView(reading.settings.view, kind, n), 1500, 10);
        }
    }
    return 0;
}
