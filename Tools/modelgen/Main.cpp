// Writes every model of the game's model table as a DirectX ".x" text file under the models
// directory it is given ("Art Assets/Models"), by the file names the table gives.
//
//   modelgen <models directory>

#include <cstdio>
#include <filesystem>

#include "Models.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: modelgen <models directory>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::vector<modelgen::ModelFile> files;
    for (auto group :
         {modelgen::ZilpaFiles, modelgen::BansheeFiles, modelgen::BossFiles, modelgen::ArmFiles, modelgen::PropFiles}) {
        for (modelgen::ModelFile& file : group()) {
            files.push_back(std::move(file));
        }
    }
    for (const modelgen::ModelFile& file : files) {
        if (!modelgen::WriteXFile(root / file.path, file.make())) {
            std::fprintf(stderr, "modelgen: cannot write %s\n", (root / file.path).string().c_str());
            return 1;
        }
    }
    return 0;
}
