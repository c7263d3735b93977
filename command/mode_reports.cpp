// The reports of the user's view: the text reports, explained on request, and their
// export for handouts (LaTeX) or autograders (JSON); the sheet of stages beside either.
#include "modes.h"

#include "explain.h"
#include "formats.h"
#include "mode_support.h"
#include "view_request.h"

// The step reports on stdout, then --explain's text when asked for.
int runReports(const Options& o)
{
    Request q;
    ViewNormalization n;
    // The sheet first: if it cannot be written, nothing is printed either.
    if (!openView(o, q, n) || !drawSheet(o, q, n)) return EXIT_BAD_INPUT;
    printViewNormalization(n);
    if (o.explain) {
        writeOut(explainNormalization(q.settings.view, q.settings.kind, q.method, n));
    }
    return finishOutput(EXIT_DONE);
}

// --format latex: a bmatrix per step; --format json: the steps for an autograder.
int runExport(const Options& o)
{
    Request q;
    ViewNormalization n;
    // The sheet first: if it cannot be written, nothing is printed either.
    if (!openView(o, q, n) || !drawSheet(o, q, n)) return EXIT_BAD_INPUT;
    const ViewSpec& view = q.settings.view;
    const ProjectionKind kind = q.settings.kind;
    writeOut(o.format == "latex" ? latexReport(n, kind, q.method)
                                 : jsonReport(view, n, kind, q.method));
    return finishOutput(EXIT_DONE);
}
