/* The floor for view-steps' text path: a small C program that reads a file and writes its
   bytes to stdout, as view-steps reads a view file and writes the reports. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    static char buffer[1 << 16];
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 2;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return 2;
    return write(1, buffer, (size_t)n) == n ? 0 : 1;
}
