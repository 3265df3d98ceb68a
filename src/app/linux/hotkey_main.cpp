// vantroo-hotkey CODE: what Vantroo's GNOME custom shortcuts run at each
// press. The same as `vantroo --hotkey CODE`, without loading the toolkit's
// libraries, which take most of the time of a press.

#include "platform/linux/RequestClient.h"

int main(int argc, char** argv)
{
    return vantroo::RunHotKeyClient(argc - 1, argv + 1);
}
