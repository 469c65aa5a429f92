// Each viewer's X11 window names its icon in _NET_WM_ICON, which task bars and window switchers
// read (Xfce's, LXQt's, tint2): the desktop icon's art at 16, 24, 32, 48, 64 and 128 pixels, pixel
// for pixel, opaque, set before the window is shown.
#include "support/viewer_window.h"

#include <X11/keysym.h>

#include "support/window_icon.h"

XSession session;

namespace {

struct Case {
    const char* viewer;
    const char* path;
};

const Case CASES[] = {{"treeview_gl", TREEVIEW_GL_PATH}, {"treeview_gdi", TREEVIEW_GDI_PATH}};

class WindowIcon : public ViewerWindow, public ::testing::WithParamInterface<Case> {
protected:
    const char* program() const override { return GetParam().path; }
};

TEST_P(WindowIcon, IsTheDesktopIconsArtInEverySize) {
    start();  // found once viewable: the icon was set before the map
    const std::vector<IconImage> icons = window_icons(session.display, window);
    const int sizes[] = {16, 24, 32, 48, 64, 128};
    ASSERT_EQ(icons.size(), std::size(sizes)) << "images in _NET_WM_ICON";
    for (size_t i = 0; i < icons.size(); i++) {
        IconImage art = {};
        ASSERT_TRUE(icon_art(GetParam().viewer, sizes[i], &art)) << sizes[i];
        EXPECT_EQ(icons[i].width, sizes[i]);
        EXPECT_EQ(icons[i].height, sizes[i]);
        EXPECT_TRUE(icons[i].argb == art.argb) << "the " << sizes[i] << " px image is not the art";
    }
    if (GetParam().path == std::string(TREEVIEW_GL_PATH)) {
        send_key(session.display, window, XK_Escape);
    } else {
        send_close_request(session.display, window);
    }
    expect_exit_status(0);
}

INSTANTIATE_TEST_SUITE_P(Viewers, WindowIcon, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.viewer);
                         });

}  // namespace

int main(int argc, char** argv) { return xsession_test_main(argc, argv); }
