#include "app/AppOptions.h"

int main(int argc, char** argv) {
    app::AppOptions options;
    if (auto status = app::ParseOptions(argc, argv, options)) return *status;
    return app::Run(options);
}
