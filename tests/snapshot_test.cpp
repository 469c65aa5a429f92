// treeview_snapshot: the squares it lists, the GDI picture it writes, and its answers to bad input.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gdi_viewer.h"
#include "support/png_read.h"
#include "support/xsession.h"

namespace {

// Runs the treeview_snapshot program as a child process and checks its exit status, its two output
// streams and the files it leaves. run_snapshot goes through a shell and captures both streams;
// run_with_output starts the program directly on a descriptor the test picks. Expected squares
// come from generate_tree with format_square as its callback, and the expected picture from the
// viewer's own drawing code on a memory canvas. Both depend on the global sway_clock, so a test
// sets it before it draws and then steps through the frames in order. Tests that write pictures do
// so in a fresh folder, which must be empty again for the final rmdir to work.
struct SnapshotRun {
    int status;  // exit status, or -1 when it did not end by itself
    std::string out;
    std::string err;
};

// The command is a shell line: the env entries go in front as assignments for this one program,
// and the arguments follow in single quotes, so that an empty argument or one with spaces arrives
// whole. An argument must therefore hold no single quote, and an env entry nothing that the shell
// would split or expand.
SnapshotRun run_snapshot(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::string command;
    for (const std::string& e : env) command += e + " ";
    command += TREEVIEW_SNAPSHOT_PATH;
    for (const std::string& a : args) command += " '" + a + "'";
    std::string err_path = temporary_folder() + "/treeview_snapshot_err_XXXXXX";
    // mkstemp fills in the X's in place and creates the file. Just the name is needed, as the
    // shell opens the file again for the redirection.
    close(mkstemp(err_path.data()));
    // With the error text in a file there is one pipe to drain, so the program cannot stall on a
    // full error pipe while its output is being read.
    command += " 2>" + err_path;
    SnapshotRun run = {-1, "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    // The pipe has been read to its end by now; closing it earlier could end the program with a
    // broken pipe.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* err = std::fopen(err_path.c_str(), "r");
    while (err != nullptr && (got = std::fread(buffer, 1, sizeof buffer, err)) > 0)
        run.err.append(buffer, got);
    if (err != nullptr) std::fclose(err);
    unlink(err_path.c_str());
    return run;
}

// ---- --squares against the generator's own hook -------------------------------------------------

std::string expected_text;

// The callback given to generate_tree: one line per square, the depth and then x and y of the four
// corners, as in "16 540 700 660 700 660 580 540 580". to_chars writes the shortest text that
// reads back as the same float, so comparing the lines compares the exact values.
void format_square(void*, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    expected_text += std::to_string(depth);
    for (const Point& p : {p1, p2, p3, p4}) {
        for (float v : {p.x, p.y}) {
            // The shortest form of a float stays well under 32 characters, which leaves room for
            // the terminating zero.
            char number[32];
            *std::to_chars(number, number + sizeof number, v).ptr = 0;
            expected_text += std::string(" ") + number;
        }
    }
    expected_text += "\n";
}

// The squares of one frame as text. The generator moves sway_clock on, so frame 3 is reached by
// generating frames 1 and 2 first and throwing their text away. The frame must be at least 1: with
// 0 the loop does not run, and whatever text an earlier call left is returned.
template <const TreeVariant& variant>
std::string generator_frame(int frame) {
    sway_clock = variant.clock_start;
    for (int i = 1; i <= frame; i++) {
        expected_text.clear();
        // format_square ignores its first argument, so a null pointer will do as the drawing
        // context.
        generate_tree<variant, format_square>(static_cast<void*>(nullptr), variant.base_start.x,
                                              variant.base_start.y, variant.base_end.x, variant.base_end.y,
                                              variant.depth);
    }
    return expected_text;
}

// The line index counts from 0. In the result, entry 0 is the depth, entries 1 and 2 are the first
// corner, 3 and 4 the second, and so on.
std::vector<float> line_numbers(const std::string& text, int line) {
    std::istringstream in(text);
    std::string row;
    for (int i = 0; i <= line; i++) std::getline(in, row);
    std::vector<float> numbers;
    std::istringstream fields(row);
    std::string field;
    while (fields >> field) {
        float value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value);
        numbers.push_back(value);
    }
    return numbers;
}

// Two independent checks for each viewer: a few fixed values, which would catch a change in the
// generator itself, and the whole text against generator_frame, which covers the remaining
// squares.
TEST(SnapshotSquares, AgreeWithTheTablesAndTheGenerator) {
    const SnapshotRun gl1 = run_snapshot({"--squares", "gl", "1"});
    ASSERT_EQ(gl1.status, 0) << gl1.err;
    // The trunk is the base line and a square on it: 660 - 540 = 120 wide, and 700 - 120 = 580 at
    // the top, as y grows downwards.
    EXPECT_EQ(gl1.out.substr(0, gl1.out.find('\n')), "16 540 700 660 700 660 580 540 580");
    // Compared as bits so that a difference in the last place fails. 0x441579E3 is about 597.90,
    // the x of the first corner on the second line.
    EXPECT_EQ(std::bit_cast<uint32_t>(line_numbers(gl1.out, 1)[1]), 0x441579E3u);  // the first apex
    EXPECT_EQ(std::bit_cast<uint32_t>(line_numbers(gl1.out, 1)[2]), 0x4407C1DDu);
    EXPECT_EQ(line_numbers(gl1.out, 2)[1], 679.8111572265625f);
    EXPECT_EQ(gl1.out, generator_frame<OPENGL_TREE_VARIANT>(1));

    const SnapshotRun gl2 = run_snapshot({"--squares", "gl", "2"});
    // The apex has moved from about 597.90 in frame 1 to 597.43, which shows that the second frame
    // starts from an advanced clock.
    EXPECT_EQ(line_numbers(gl2.out, 1)[1], 597.43359375f);
    EXPECT_EQ(line_numbers(gl2.out, 1)[2], 542.9966430664062f);
    EXPECT_EQ(gl2.out, generator_frame<OPENGL_TREE_VARIANT>(2));

    const SnapshotRun gdi1 = run_snapshot({"--squares", "gdi", "1"});
    EXPECT_EQ(gdi1.out.substr(0, gdi1.out.find('\n')), "11 550 700 650 700 650 600 550 600");
    // For this viewer the checked point is the second corner, so the entries are 3 and 4 where the
    // other viewer's were 1 and 2; the bits stand for about 592.19 and 565.96.
    EXPECT_EQ(std::bit_cast<uint32_t>(line_numbers(gdi1.out, 1)[3]), 0x44140C59u);
    EXPECT_EQ(std::bit_cast<uint32_t>(line_numbers(gdi1.out, 1)[4]), 0x440D7D4Fu);
    EXPECT_EQ(line_numbers(gdi1.out, 2)[3], 519.4790649414062f);
    EXPECT_EQ(gdi1.out, generator_frame<GDI_TREE_VARIANT>(1));

    const SnapshotRun gdi2 = run_snapshot({"--squares", "gdi", "2"});
    EXPECT_EQ(line_numbers(gdi2.out, 1)[3], 591.8958129882812f);
    EXPECT_EQ(line_numbers(gdi2.out, 1)[4], 566.132568359375f);
    EXPECT_EQ(gdi2.out, generator_frame<GDI_TREE_VARIANT>(2));
}

// ---- the GDI picture -------------------------------------------------------------------------

std::string temporary_dir() {
    // mkdtemp writes the final name into path and returns a pointer into it, which is copied into
    // the returned string before path goes away.
    std::string path = temporary_folder() + "/treeview_snapshot_XXXXXX";
    return mkdtemp(path.data());
}

// Lists a hidden name such as .x too, so a forgotten temporary file shows up. The order is the
// folder's own, so callers compare a whole list just where one name is expected. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* entry = d != nullptr ? readdir(d) : nullptr) {
        if (entry->d_name[0] != '.' || (entry->d_name[1] != 0 && entry->d_name[1] != '.'))
            names.push_back(entry->d_name);
    }
    if (d != nullptr) closedir(d);
    return names;
}

// Draws the frames here with the viewer's own clear_canvas and draw_tree, and compares the
// program's PNG with that canvas pixel by pixel.
TEST(SnapshotGdi, PictureIsTheViewersCanvas) {
    const std::string dir = temporary_dir();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 1200, 700);
    // The previous bitmap and brush are kept to be put back at the end: GDI does not delete a
    // bitmap that is still selected into a device context. The brush is a stock object and needs
    // no deletion.
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(DC_BRUSH));
    sway_clock = GDI_TREE_VARIANT.clock_start;
    for (int frame = 1; frame <= 40; frame++) {
        clear_canvas(dc);
        draw_tree(dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
        // Skipped frames have already been drawn by this point, because draw_tree has to advance
        // the clock through every one of them. Frame 1 checks the starting clock, 2 a single step
        // and 40 the sum of many steps.
        if (frame != 1 && frame != 2 && frame != 40) continue;
        const std::string out = dir + "/frame.png";
        const SnapshotRun run = run_snapshot({"gdi", std::to_string(frame), out});
        ASSERT_EQ(run.status, 0) << run.err;
        RgbImage image;
        ASSERT_TRUE(read_png(out, &image));
        int width = 0;
        int height = 0;
        const uint32_t* pixels = gdi_bitmap_pixels(dc, &width, &height);
        // The size has to be settled before the comparison below: std::equal takes its length from
        // the image alone and would read past the canvas if the image held more than 1200 x 700 =
        // 840000 pixels.
        ASSERT_EQ(image.width, 1200);
        ASSERT_EQ(image.height, 700);
        EXPECT_TRUE(std::equal(image.rgb.begin(), image.rgb.end(), pixels)) << "frame " << frame;
        unlink(out.c_str());
    }
    SelectObject(dc, old_bitmap);
    SelectObject(dc, old_brush);
    DeleteObject(bitmap);
    DeleteDC(dc);
    rmdir(dir.c_str());
}

// ---- bad input ------------------------------------------------------------------------------

TEST(SnapshotBadInput, OneLineAStatusAndNoFileLeft) {
    // The folder starts empty and must be empty after each case, so a picture or temporary file
    // left by one failure is reported under that case's name.
    const std::string dir = temporary_dir();
    const std::string out = dir + "/out.png";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* says;
    };
    // Status 2 stands for a bad argument or an output that cannot be written, 1 for a drawing that
    // failed. The frame numbers cover both sides of the range (0 and 1000001), signs, a fraction,
    // an empty text and twenty nines, which is more than 64 bits hold. In the row with 600 letters
    // the missing folder is met before the long name, so its reason is the missing folder; the
    // 5000 letters fail for their length.
    const Case cases[] = {
        {{"vk", "1", out}, {}, 2, "unknown viewer 'vk'"},
        {{"gl", "0", out}, {}, 2, "FRAME '0' is not a whole number from 1 to 1000000"},
        {{"gl", "1000001", out}, {}, 2, "FRAME '1000001'"},
        {{"gdi", "-3", out}, {}, 2, "FRAME '-3'"},
        {{"gdi", "+3", out}, {}, 2, "FRAME '+3'"},
        {{"gdi", "2.5", out}, {}, 2, "FRAME '2.5'"},
        {{"gdi", "", out}, {}, 2, "FRAME ''"},
        {{"gdi", "99999999999999999999", out}, {}, 2, "FRAME '99999999999999999999'"},
        {{"gdi", "1"}, {}, 2, "a picture takes 3 arguments"},
        {{"gdi", "1", ""}, {}, 2, "the output path is empty"},
        {{"gdi", "1", dir + "/missing/out.png"}, {}, 2, "cannot write"},
        {{"gdi", "1", dir}, {}, 2, "cannot write"},
        // Long names: the line keeps its reason (cut at 511 bytes, the reason went first).
        {{"gdi", "1", dir + "/missing/" + std::string(600, 'c') + ".png"},
         {},
         2,
         ": No such file or directory\n"},
        {{"gdi", "1", dir + "/" + std::string(5000, 'd') + ".png"}, {}, 2, ": File name too long\n"},
        {{"--squares", "vk", "1"}, {}, 2, "unknown viewer"},
        {{"gl", "1", out},
         {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"},
         1,
         "cannot draw the frame: no EGL display"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const SnapshotRun run = run_snapshot(c.args, c.env);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // rfind with position 0 looks at the very start and nowhere else, so this asks whether the
        // text begins with either prefix.
        EXPECT_EQ(run.err.rfind("treeview_snapshot: ", 0) == 0 || run.err.rfind("usage: ", 0) == 0, true)
            << run.err;
        EXPECT_TRUE(files_in(dir).empty()) << files_in(dir)[0];
    }
    rmdir(dir.c_str());
}

// Memory refused for a picture's buffer (1200 x 700 x 3 bytes, the read-back and the rows): one
// line and status 1, no abort on an uncaught allocation failure; no file left.
TEST(SnapshotBadInput, MemoryRefusedIsOneLineAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is its own: a stand-in for malloc does not reach it";
#else
    const std::string dir = temporary_dir();
    for (const char* viewer : {"gl", "gdi"}) {
        SCOPED_TRACE(viewer);
        // The assignments belong to the program's part of the shell line, so the shell itself
        // starts without the preloaded library. 2520000 is 1200 x 700 x 3.
        const SnapshotRun run =
            run_snapshot({viewer, "1", dir + "/out.png"},
                         {"LD_PRELOAD=" REFUSED_ALLOCATION_PATH, "TREEVIEW_REFUSED_BYTES=2520000"});
        EXPECT_EQ(run.status, 1) << run.err;
        // The whole error text is compared, so a second line or a message from the runtime would
        // fail as well.
        EXPECT_EQ(run.err, "treeview_snapshot: out of memory\n");
        EXPECT_TRUE(files_in(dir).empty()) << files_in(dir)[0];
    }
    rmdir(dir.c_str());
#endif
}

// --help and --version answer on standard output with status 0; anything else that is not a
// command is one line saying what is wrong, then the usage, on standard error with status 2, and
// nothing on standard output.
TEST(SnapshotInfo, HelpAndVersionOnStandardOutputOthersAreUsageErrors) {
    const std::string usage_start = "usage: treeview_snapshot gl|gdi FRAME OUT.png\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;  // status 0: how standard output starts; else the line before the usage
    };
    // The order matters: the --help row fills usage, which the failing rows below it need for
    // their expected text.
    const Case cases[] = {
        {{"--version"}, 0, std::string("treeview_snapshot ") + TREEVIEW_VERSION + "\n"},
        {{"--help"}, 0, usage_start},
        {{"-h"}, 0, usage_start},
        {{}, 2, "no arguments: say which viewer's frame to draw"},
        {{"--versions"}, 2, "unknown option '--versions'"},
        {{"-v"}, 2, "unknown option '-v'"},
        {{"-"}, 2, "unknown option '-'"},
        {{"--version", "gl"}, 2, "--version takes no arguments, not 1"},
        {{"--help", "gdi", "1"}, 2, "--help takes no arguments, not 2"},
        {{"-h", "gdi"}, 2, "-h takes no arguments, not 1"},
        {{"--squares"}, 2, "--squares takes 2 arguments (gl|gdi FRAME), not 0"},
        {{"--squares", "gl"}, 2, "--squares takes 2 arguments (gl|gdi FRAME), not 1"},
        {{"--squares", "gl", "1", "2"}, 2, "--squares takes 2 arguments (gl|gdi FRAME), not 3"},
        {{"gdi"}, 2, "a picture takes 3 arguments (gl|gdi FRAME OUT.png), not 1"},
        {{"gdi", "1"}, 2, "a picture takes 3 arguments (gl|gdi FRAME OUT.png), not 2"},
        {{"gdi", "1", "a.png", "b.png"}, 2, "a picture takes 3 arguments (gl|gdi FRAME OUT.png), not 4"},
        {{"gdi", "one", "a.png"}, 2, "FRAME 'one' is not a whole number from 1 to 1000000"},
        {{"vk", "1", "a.png"}, 2, "unknown viewer 'vk' (gl or gdi)"},
    };
    std::string usage;
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const SnapshotRun run = run_snapshot(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.out.rfind(c.says, 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
            // Reading args[0] is fine here, because the row without arguments has status 2 and
            // takes the other branch.
            if (c.args[0] == "--help") usage = run.out;
        } else {
            EXPECT_EQ(run.out, "");
            // Without this, an empty usage would make the next comparison fail in every remaining
            // row and hide the cause.
            ASSERT_FALSE(usage.empty());
            EXPECT_EQ(run.err, "treeview_snapshot: " + c.says + "\n" + usage);
        }
    }
    // The version line is the whole answer; the usage names both options.
    EXPECT_EQ(run_snapshot({"--version"}).out, std::string("treeview_snapshot ") + TREEVIEW_VERSION + "\n");
    EXPECT_NE(usage.find("--help | --version"), std::string::npos);
}

// A failed write of the answer (a full disk) is no success.
TEST(SnapshotInfo, AnUnwritableStandardOutputIsAFailure) {
    // Every write to /dev/full fails for lack of space. Buffered output may meet that error as
    // late as the flush, so a program that checks just its print calls could still report success.
    for (const char* option : {"--version", "--help"}) {
        SCOPED_TRACE(option);
        const std::string command =
            std::string(TREEVIEW_SNAPSHOT_PATH) + " " + option + " >/dev/full 2>/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// ---- the output argument -----------------------------------------------------------------------

std::string file_text(const std::string& path) {
    // A file that cannot be opened gives an empty text, which is_png refuses, so callers need no
    // separate check that the file exists.
    FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    if (file == nullptr) return text;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

bool is_png(const std::string& bytes) {
    // The eight signature bytes contain no zero, so the literal is compared in full. This shows
    // that a picture was begun, not that it is complete.
    return bytes.size() > 100 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// The kernel's null (1, 3) and full (1, 7) devices: copies in the test's folder where the test may
// make device nodes (as root, where a program that replaced its output would replace the system's
// own), else the system's own, which a normal user cannot replace.
std::string device(const std::string& dir, const char* name, unsigned minor) {
    const std::string copy = dir + "/" + name;
    // For a normal user mknod is refused, which is an expected outcome here and leads to the
    // system's device below.
    if (mknod(copy.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return copy;
    return std::string("/dev/") + name;
}

TEST(SnapshotOutput, DevicesAreWrittenInPlaceAndWriteErrorsAreStatusTwo) {
    const std::string dir = temporary_dir();
    const std::string null_device = device(dir, "null", 3);
    const std::string full_device = device(dir, "full", 7);
    struct stat info;
    size_t copies = 0;
    for (const std::string& path : {null_device, full_device}) {
        ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
        ASSERT_TRUE(S_ISCHR(info.st_mode)) << path;
        // Counts the devices that are copies in the folder, as the listing at the end must account
        // for them.
        copies += path.rfind(dir, 0) == 0;
    }
    SnapshotRun run = run_snapshot({"gdi", "1", null_device});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(stat(null_device.c_str(), &info), 0);
    // Status 0 alone would not show this: a program that renamed a finished file over its output
    // would succeed too, and leave a regular file where the device was.
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";

    run = run_snapshot({"gdi", "1", full_device});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "treeview_snapshot: cannot write " + full_device + ": No space left on device\n");
    ASSERT_EQ(stat(full_device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // A link to the full device fails the same way and stays a link.
    const std::string link = dir + "/to_full.png";
    ASSERT_EQ(symlink(full_device.c_str(), link.c_str()), 0);
    run = run_snapshot({"gl", "1", link});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    // lstat looks at the link itself; stat would follow it to the device.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // The copied devices, if there are any, plus the link made above.
    EXPECT_EQ(files_in(dir).size(), copies + 1);  // nothing left beside them
    for (const std::string& name : files_in(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

TEST(SnapshotOutput, AFifoReceivesThePicture) {
    const std::string dir = temporary_dir();
    const std::string fifo = dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading waits until someone opens it for writing, so the read needs its
    // own thread while the program runs.
    std::thread reader([&] { received = file_text(fifo); });
    const SnapshotRun run = run_snapshot({"gdi", "3", fifo});
    // The join comes before any check: received belongs to the reader until then, and leaving the
    // test with the thread still joinable would end the whole process.
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(is_png(received)) << received.size();
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(files_in(dir).size(), 1u);
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

TEST(SnapshotOutput, LinksAreWrittenThroughAndFilesKeepTheirMode) {
    const std::string dir = temporary_dir();
    ASSERT_EQ(mkdir((dir + "/pictures").c_str(), 0700), 0);
    // A live link (relative, into another folder) to an existing file with its own mode.
    const std::string target = dir + "/pictures/tree.png";
    FILE* old = std::fopen(target.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    // The mode is set with chmod because the umask would alter one given at creation. The program
    // has to carry 0640 over to the new picture.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const std::string live = dir + "/live.png";
    // A relative target is resolved from the folder that holds the link, not from the program's
    // working folder.
    ASSERT_EQ(symlink("pictures/tree.png", live.c_str()), 0);
    SnapshotRun run = run_snapshot({"gdi", "2", live});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat info;
    ASSERT_EQ(lstat(live.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(is_png(file_text(target)));
    // A temporary file made beside the target and left there would appear as a second name.
    EXPECT_EQ(files_in(dir + "/pictures"), std::vector<std::string>{"tree.png"});

    // A dangling link: its target is created, the link stays.
    const std::string dangling = dir + "/dangling.png";
    ASSERT_EQ(symlink("pictures/new.png", dangling.c_str()), 0);
    run = run_snapshot({"gdi", "2", dangling});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(is_png(file_text(dir + "/pictures/new.png")));

    // A plain existing file is replaced (new inode) and keeps its mode.
    const std::string plain = dir + "/plain.png";
    old = std::fopen(plain.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fclose(old);
    ASSERT_EQ(chmod(plain.c_str(), 0604), 0);
    struct stat before;
    // Taken before the run, as the inode number has to be compared afterwards. The old file still
    // holds its number while the new one is being written, so a replacement gets a different one.
    ASSERT_EQ(stat(plain.c_str(), &before), 0);
    run = run_snapshot({"gdi", "2", plain});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(stat(plain.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_NE(info.st_ino, before.st_ino) << "replaced atomically, not rewritten in place";
    EXPECT_TRUE(is_png(file_text(plain)));

    // A loop of links is one line and status 2.
    const std::string loop = dir + "/loop.png";
    // The link names itself, so following it never arrives at a file and the kernel gives up.
    ASSERT_EQ(symlink("loop.png", loop.c_str()), 0);
    run = run_snapshot({"gdi", "2", loop});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Too many levels of symbolic links"), std::string::npos) << run.err;

    for (const char* name :
         {"pictures/tree.png", "pictures/new.png", "live.png", "dangling.png", "plain.png", "loop.png"}) {
        unlink((dir + "/" + name).c_str());
    }
    rmdir((dir + "/pictures").c_str());
    EXPECT_TRUE(files_in(dir).empty()) << files_in(dir)[0];
    rmdir(dir.c_str());
}

// The program with its standard output on fd (closed for -1) and its standard error into a file:
// the exit status.
int run_with_output(const std::vector<std::string>& args, int fd, std::string* err) {
    // There is no shell and no pipe in between, so the program's standard output is exactly the
    // descriptor the caller chose.
    std::string err_path = temporary_folder() + "/treeview_snapshot_err_XXXXXX";
    close(mkstemp(err_path.data()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd >= 0) {
        // The copy made by dup2 loses the close-on-exec flag, so a descriptor opened with
        // O_CLOEXEC reaches the program as standard output and under no other number.
        posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }
    // The file exists already, so no creation flag is given and the mode 0 is not used.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_TRUNC, 0);
    // posix_spawn wants pointers to non-const characters but does not change the texts. They point
    // into args, which outlives the call, and the list has to end with a null pointer.
    std::vector<char*> argv = {const_cast<char*>(TREEVIEW_SNAPSHOT_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, TREEVIEW_SNAPSHOT_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) waitpid(pid, &status, 0);
    *err = file_text(err_path.c_str());
    unlink(err_path.c_str());
    // A program that could not be started or was ended by a signal gives -1, as in SnapshotRun.
    return spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything until the writer's side is closed (end of file, or EIO on a terminal's master).
std::string read_to_end(int fd) {
    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    // An interrupted read is tried again. A result of 0 or any other error ends the loop, which
    // covers both the closed pipe and the closed terminal.
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// The value appears as a number in the failure trace: 0 for a pipe, 1 for a socket, 2 for a
// terminal and 3 for a file.
enum OutputKind { to_pipe, to_socket, to_terminal, to_file };

// "-", /dev/stdout and /dev/fd/1 with standard output a pipe, a socket, a terminal (raw, so the
// bytes pass unchanged) and a regular file: the picture itself every time, byte for byte.
TEST(SnapshotOutput, StandardOutputInEveryForm) {
    const std::string dir = temporary_dir();
    const std::string reference_path = dir + "/reference.png";
    // The reference is written to an ordinary path, so the standard output forms are measured
    // against a way of writing that does not use them.
    ASSERT_EQ(run_snapshot({"gdi", "3", reference_path}).status, 0);
    const std::string reference = file_text(reference_path);
    ASSERT_TRUE(is_png(reference));
    const std::string file_path = dir + "/out.png";
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
        for (OutputKind kind : {to_pipe, to_socket, to_terminal, to_file}) {
            SCOPED_TRACE(std::string(name) + " as output kind " + std::to_string(kind));
            // For a regular file ends[0] stays -1: the reader thread then does nothing, and the
            // file is read after the program has ended.
            int ends[2] = {-1, -1};  // [0] read by the test, [1] the program's standard output
            if (kind == to_pipe) {
                ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            } else if (kind == to_socket) {
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            } else if (kind == to_terminal) {
                // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test.
                // grantpt and unlockpt must both come before the other side is opened.
                ends[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
                ASSERT_GE(ends[0], 0);
                ASSERT_EQ(grantpt(ends[0]), 0);
                ASSERT_EQ(unlockpt(ends[0]), 0);
                ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
                ASSERT_GE(ends[1], 0);
                termios raw;
                ASSERT_EQ(tcgetattr(ends[1], &raw), 0);
                // Without raw mode the terminal would turn each line feed into a carriage return
                // and a line feed, and the picture's bytes would not match.
                cfmakeraw(&raw);
                ASSERT_EQ(tcsetattr(ends[1], TCSANOW, &raw), 0);
            } else {
                ends[1] = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                ASSERT_GE(ends[1], 0);
            }
            std::string received;
            // The reader runs beside the program, because a picture larger than the channel's
            // buffer would otherwise block the writer for good.
            std::thread reader([&] {
                if (ends[0] >= 0) received = read_to_end(ends[0]);
            });
            std::string err;
            const int status = run_with_output({"gdi", "3", name}, ends[1], &err);
            // The program's copy closed when it ended; this is the last one. While it is open the
            // reader sees no end, so closing it has to come before the join.
            close(ends[1]);
            reader.join();
            if (ends[0] >= 0) close(ends[0]);
            if (kind == to_file) received = file_text(file_path);
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(err, "");
            // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of two binary
            // pictures.
            EXPECT_TRUE(received == reference)
                << received.size() << " bytes, the picture has " << reference.size();
        }
    }
    unlink(file_path.c_str());
    unlink(reference_path.c_str());
    EXPECT_TRUE(files_in(dir).empty()) << files_in(dir)[0];
    rmdir(dir.c_str());
}

// Standard output a file the shell opened: a path naming that file (by /dev/stdout, /dev/fd/1 or
// its own name) is written at the shell's offset, so what the shell wrote before and after stays,
// and >> appends.
TEST(SnapshotOutput, AFileTheShellOpenedKeepsWhatComesBeforeAndAfter) {
    const std::string dir = temporary_dir();
    const std::string picture = run_snapshot({"gdi", "1", "-"}).out;
    ASSERT_TRUE(is_png(picture));
    const std::string file = dir + "/f";
    const std::string snapshot = std::string(TREEVIEW_SNAPSHOT_PATH) + " gdi 1 ";
    // The commands inside the braces share one open file and so one offset. In the first case
    // "header" and its line feed take 7 bytes and the picture must start at byte 7. The last case
    // names the file itself instead of /dev/stdout: replacing it by a rename would lose the header
    // and send the trailer to the old file.
    struct Case {
        const char* before;  // the file's text before the command, if any
        std::string command;
        std::string expected;
    } cases[] = {
        {nullptr, "{ echo header; " + snapshot + "/dev/stdout; } > " + file, "header\n" + picture},
        {"old\n", "{ " + snapshot + "/dev/stdout; } >> " + file, "old\n" + picture},
        {nullptr, "{ " + snapshot + "/dev/stdout; echo trailer; } > " + file, picture + "trailer\n"},
        {"old\n", "{ echo header; " + snapshot + "/dev/fd/1; echo trailer; } >> " + file,
         "old\nheader\n" + picture + "trailer\n"},
        {nullptr, "{ echo header; " + snapshot + file + "; echo trailer; } > " + file,
         "header\n" + picture + "trailer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case begins without the file, since >> would otherwise append to the previous
        // case's result.
        unlink(file.c_str());
        if (c.before != nullptr) {
            FILE* f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.before, f);
            std::fclose(f);
        }
        // The shell reports the status of its last command, which is echo in some cases; there a
        // failed picture is caught by the comparison of the text below.
        EXPECT_EQ(std::system(c.command.c_str()), 0);
        const std::string written = file_text(file);
        EXPECT_TRUE(written == c.expected)
            << written.size() << " bytes, " << c.expected.size() << " expected";
        EXPECT_EQ(files_in(dir), std::vector<std::string>{"f"});
    }
    unlink(file.c_str());
    rmdir(dir.c_str());
}

// Standard output closed or open only for reading: one line and status 2 before any drawing.
TEST(SnapshotOutput, UnwritableStandardOutputIsStatusTwo) {
    // Opened for reading, /dev/null refuses writes because of how it was opened, not because of
    // what it is.
    const int read_only = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(read_only, 0);
    for (int fd : {-1, read_only}) {
        for (const char* name : {"-", "/dev/stdout"}) {
            SCOPED_TRACE(std::string(name) + (fd < 0 ? " closed" : " read-only"));
            std::string err;
            EXPECT_EQ(run_with_output({"gdi", "1", name}, fd, &err), 2);
            EXPECT_EQ(err.rfind("treeview_snapshot: cannot write ", 0), 0u) << err;
        }
    }
    close(read_only);
}

// The longest name a folder takes (255 bytes): a new picture, then one replacing it with its mode.
TEST(SnapshotOutput, TheLongestFileNameIsWritten) {
    const std::string dir = temporary_dir();
    // 251 letters and the 4 of ".png" make 255. A temporary file named by adding to this name
    // would be too long for the folder.
    const std::string name = std::string(251, 'n') + ".png";
    ASSERT_EQ(name.size(), 255u);
    const std::string path = dir + "/" + name;
    SnapshotRun run = run_snapshot({"gdi", "2", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(is_png(file_text(path)));
    // The mode is changed between the runs so that the second one has something to preserve.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    run = run_snapshot({"gdi", "3", path});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_TRUE(is_png(file_text(path)));
    EXPECT_EQ(files_in(dir), std::vector<std::string>{name});
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// A folder on a tmpfs of its own (not the file system of /tmp, TMPDIR or the working folder): the
// temporary is made beside the picture, so the rename never crosses file systems.
TEST(SnapshotOutput, AFolderOnATmpfsOfItsOwnIsWritten) {
    // st_dev tells file systems apart. Where /dev/shm shares one with any of the other three
    // folders, the test could not show a rename across file systems, so it is skipped.
    struct stat shm, tmp, scratch, here;
    if (stat("/dev/shm", &shm) != 0 || stat("/tmp", &tmp) != 0 ||
        stat(temporary_folder().c_str(), &scratch) != 0 || stat(".", &here) != 0 ||
        shm.st_dev == tmp.st_dev || shm.st_dev == scratch.st_dev || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no /dev/shm on a file system apart from /tmp's, TMPDIR's and the working folder's";
    // An array and not a pointer to a literal, since mkdtemp writes the final name into it.
    char folder[] = "/dev/shm/treeview_snapshot_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr) << std::strerror(errno);
    const std::string dir = folder;
    const std::string path = dir + "/tree.png";
    for (const char* frame : {"2", "3"}) {  // a new picture, then one replacing it
        const SnapshotRun run = run_snapshot({"gdi", frame, path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(is_png(file_text(path)));
    }
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"tree.png"});
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// Frame 1,000,000 of each viewer starts from the clock the loop of additions gives after 999,999
// frames (computed once that way): the squares are that clock's frame.
TEST(SnapshotSquares, FrameOneMillionStartsFromTheLoopsClock) {
    // Given as bits because the rounding of 999,999 additions has to be matched exactly; the value
    // is about 13041533.7. Setting it directly saves generating all the earlier frames.
    sway_clock = std::bit_cast<double>(uint64_t{0x4168dfefb6735b1d});
    expected_text.clear();
    // The corners and the depth are OPENGL_TREE_VARIANT's base line and depth, the same 540 to 660
    // at 700 and 16 that the first line of --squares shows.
    generate_tree<OPENGL_TREE_VARIANT, format_square>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f,
                                                      700.0f, 16);
    SnapshotRun run = run_snapshot({"--squares", "gl", "1000000"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The text is long, so a failure shows its first 200 characters and not both texts in full.
    EXPECT_TRUE(run.out == expected_text) << run.out.substr(0, 200);

    // This viewer's clock reaches a different value, about 10237490.0, so it needs its own
    // constant.
    sway_clock = std::bit_cast<double>(uint64_t{0x416386c63f726069});
    expected_text.clear();
    generate_tree<GDI_TREE_VARIANT, format_square>(static_cast<void*>(nullptr), 550.0f, 700.0f, 650.0f,
                                                   700.0f, 11);
    run = run_snapshot({"--squares", "gdi", "1000000"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == expected_text) << run.out.substr(0, 200);
}

}  // namespace
