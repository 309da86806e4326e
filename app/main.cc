// kelvrane: the desktop program.
#include "app/kelvrane_app.h"

namespace {

kelvrane::CKelvraneApp theApp;

}  // namespace

int main(int argc, char** argv) { return kelvrane::AfxWinMain(argc, argv); }
