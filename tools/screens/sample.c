/* A small program for the editor's colours. */
#include <stdio.h>
#include <string.h>

#define GREETING "hello, world"

struct point {
    int x, y;
};

static int distance(const struct point *a, const struct point *b)
{
    int dx = a->x - b->x, dy = a->y - b->y;
    return dx * dx + dy * dy;   /* squared */
}

int main(int argc, char **argv)
{
    struct point p = {3, 4}, origin = {0, 0};
    if (argc > 1 && strcmp(argv[1], "-q") == 0)
        return 0;
    printf("%s: %d\n", GREETING, distance(&p, &origin));
    return 0;
}
