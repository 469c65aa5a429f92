#include "gl_viewer.h"

int main(int argc, char** argv) { treeview_gl_main(argc, argv); }
