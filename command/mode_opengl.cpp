// --opengl: the view in OpenGL's terms, as text (the explanation's), LaTeX or JSON.
#include "modes.h"

#include "diagnose.h"
#include "formats.h"
#include "mode_support.h"
#include "opengl_explain.h"
#include "view_request.h"

// The view's own warnings and OpenGL's on stderr, then the form --format asks for.
int runOpenGl(const Options& o)
{
    Request q;
    ViewNormalization n;
    if (!openView(o, q, n)) return EXIT_BAD_INPUT;
    const ViewSpec& view = q.settings.view;
    const ProjectionKind kind = q.settings.kind;
    printErrors(openGlWarnings(view, kind));
    writeOut(o.format == "latex"  ? latexOpenGlReport(view, kind, q.method)
             : o.format == "json" ? jsonOpenGlReport(view, kind, q.method)
                                  : explainOpenGl(view, kind, q.method));
    return finishOutput(EXIT_DONE);
}
