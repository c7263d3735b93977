/* The floor for grading a class: a small C program that lists each folder given and reads
   every file in it whole, as view-steps --grade reads the exercises and the answers. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    static char buffer[1 << 16];
    char path[4096];
    for (int i = 1; i < argc; ++i) {
        DIR* dir = opendir(argv[i]);
        if (dir == NULL) return 2;
        struct dirent* entry;
        while ((entry = readdir(dir)) != NULL) {
            if (entry->d_name[0] == '.') continue;
            snprintf(path, sizeof path, "%s/%s", argv[i], entry->d_name);
            int fd = open(path, O_RDONLY);
            if (fd < 0) return 2;
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            close(fd);
        }
        closedir(dir);
    }
    return 0;
}
