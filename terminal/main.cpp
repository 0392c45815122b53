// VUKA: the trading terminal.
#include "app/VukaApp.h"

int main(int argc, char* argv[])
{
    return RunVukaApp(argc, argv);
}
