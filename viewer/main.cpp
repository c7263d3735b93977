// house-viewer: shows the wireframe house through the normalizing transformation of the
// built-in view and prints the step matrices of every redraw.
#include "viewer.h"

#include "i18n.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// --help or --version anywhere on the command line: the text, and true; false otherwise,
// and the command line is GLUT's.
bool answeredHelpOrVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("house-viewer %s\n", HOUSE_VIEWER_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            chooseLanguageFromEnvironment();
            std::fputs(_("Usage: house-viewer [GLUT OPTIONS]\n"
                         "Shows the wireframe house through the normalizing transformation of the\n"
                         "built-in view and prints the step matrices of every redraw on standard\n"
                         "output. Every other argument goes to GLUT (-display NAME, -geometry WxH).\n"
                         "  --help     print this help and exit\n"
                         "  --version  print the version and exit\n"
                         "view-steps prints the same steps for any view (view-steps --help).\n"),
                       stdout);
            return true;
        }
    }
    return false;
}

// GLUT's fatal errors, said and then ending the process with status 1, as GLUT ends it
// without a handler (with one, it goes on): no display in the user's language, any other
// in GLUT's own words.
void toolkitError(const char* format, va_list args)
{
    chooseLanguageFromEnvironment();
    if (std::strcmp(format, "failed to open display '%s'") == 0) {
        const char* name = va_arg(args, const char*);
        const std::string reason =
            name == nullptr || *name == '\0'
                ? std::string(_("cannot open display (DISPLAY is not set)"))
                : formatText(_("cannot open display %s"), ("\"" + std::string(name) + "\"").c_str());
        std::fprintf(stderr, _("%s needs an X display: %s\n"), "house-viewer", reason.c_str());
    } else {
        std::fputs("house-viewer: ", stderr);
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (answeredHelpOrVersion(argc, argv)) return 0;
    // The command line goes whole to GLUT (-display, -geometry, ...).
    glutInitErrorFunc(toolkitError);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutCreateWindow("Vistas de la CASA");
    glutReshapeFunc(reshapeWindow);
    glutDisplayFunc(displayFrame);
    initScene();
    glutMainLoop();
    return 0;
}
