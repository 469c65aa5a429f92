/*
 * Hands the command line to treeview_gdi_main, which ends the process itself.
 */
#include "gdi_viewer.h"

int main(int argc, char** argv) { treeview_gdi_main(argc, argv); }
