// Another X client that holds one key grab on the root window until its stdin closes:
// grab_holder_x11 <X keycode> <modifier state>. Prints "held" or "refused".
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto keycode = static_cast<xcb_keycode_t>(std::stoi(argv[1]));
    const auto state = static_cast<std::uint16_t>(std::stoi(argv[2], nullptr, 0));
    auto cookie = xcb_grab_key_checked(connection, 0, root, state, keycode, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::printf(error ? "refused\n" : "held\n");
    std::fflush(stdout);
    std::free(error);
    int c;
    while ((c = std::getchar()) != EOF) {
    }
    xcb_disconnect(connection);
    return 0;
}
