/*
 * Checks how ReadGraphSource turns the text of a graph file into a package, and how BuildBundle
 * uses such a file. The first two tests work in memory through Read, one on the complete kBricks
 * text and the other mostly on cut copies of it with a mistake added. The last writes a project to
 * a scratch folder and builds it twice, with a good graph and then a bad one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Tools/BundleBuilder/BundleBuilder.h"
#include "Tools/BundleBuilder/GraphSource.h"

namespace fs = std::filesystem;

namespace
{
// A node's sources must be earlier nodes, so mix comes after cells and tint. An input's alters
// list points the other way: it gives the uid of an output that is declared later, here 100.
const char kBricks[] =
    "prototype \"Bricks\"\n"
    "  input \"$outputsize\"\n"
    "    uid = 1\n"
    "    kind = 8\n"
    "    default = (3, 3, 0, 0)\n"
    "  end\n"
    "  input \"tint\"\n"
    "    uid = 2\n"
    "    kind = 3\n"
    "    default = (1, 0.5, 0, 1)\n"
    "    range = (0, 1)\n"
    "    alters = [100]\n"
    "  end\n"
    "  node \"cells\"\n"
    "    op = \"checker\"\n"
    "    colour = (1, 0, 0, 1)\n"
    "    colour2 = (0, 0, 1, 1)\n"
    "    parameters = (2, 0)\n"
    "  end\n"
    "  node \"tint\"\n"
    "    op = \"input\"\n"
    "    input = \"tint\"\n"
    "  end\n"
    "  node \"mix\"\n"
    "    op = \"multiply\"\n"
    "    sources = [\"cells\", \"tint\"]\n"
    "  end\n"
    "  output \"diffuse\"\n"
    "    uid = 100\n"
    "    node = \"mix\"\n"
    "  end\n"
    "end\n";

// The path is only a label for error messages; no file is opened. When parsing fails, the && skips
// the graph reader, so error keeps the parser's message.
bool Read(const std::string& text, ProceduralKit::Package& package, std::string& error)
{
    SourceDocument document;
    return ParseSourceDocument("Graphs/Bricks.graph", text, document, error) && ReadGraphSource(document, package, error);
}

void WriteGraphFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}
} // namespace

TEST(GraphSourceTest, APrototypeKeepsItsInputsNodesAndOutputs)
{
    ProceduralKit::Package package;
    std::string error;
    ASSERT_TRUE(Read(kBricks, package, error)) << error;
    ASSERT_EQ(1u, package.prototypes.size());
    const ProceduralKit::Prototype& bricks = package.prototypes[0];
    EXPECT_EQ("Bricks", bricks.name);
    ASSERT_EQ(2u, bricks.inputs.size());
    EXPECT_EQ(8u, bricks.inputs[0].kind);
    EXPECT_EQ(3.0f, bricks.inputs[0].defaultValue[1]);
    EXPECT_EQ(std::vector<uint32_t>{100}, bricks.inputs[1].alteredOutputs);
    EXPECT_EQ(1.0f, bricks.inputs[1].maximum);
    ASSERT_EQ(3u, bricks.nodes.size());
    EXPECT_EQ(uint32_t(ProceduralKit::kNodeChecker), bricks.nodes[0].op);
    EXPECT_EQ(2.0f, bricks.nodes[0].parameters[0]);
    // An input node stores the uid of its input, which is 2 for tint, and not its index, which is
    // 1. Sources and outputs do hold node indices: cells is 0, tint is 1 and mix is 2.
    EXPECT_EQ(2u, bricks.nodes[1].reference);
    EXPECT_EQ(0u, bricks.nodes[2].sources[0]);
    EXPECT_EQ(1u, bricks.nodes[2].sources[1]);
    ASSERT_EQ(1u, bricks.outputs.size());
    EXPECT_EQ(2u, bricks.outputs[0].node);
}

TEST(GraphSourceTest, MistakesNameTheirFileAndLine)
{
    const std::string body(kBricks);
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"input \"x\"\nend\n", "Graphs/Bricks.graph:1: a graph file holds prototype \"name\" blocks"},
        {body.substr(0, body.find("  node \"cells\"")) + "  node \"late\"\n    op = \"blend\"\n    sources = [\"later\"]\n  end\nend\n",
         "Graphs/Bricks.graph:16: \"later\" is not an earlier node"},
        {body.substr(0, body.find("  node \"cells\"")) + "  node \"odd\"\n    op = \"swirl\"\n  end\nend\n",
         "Graphs/Bricks.graph:15: no node kind \"swirl\""},
        {body.substr(0, body.find("  node \"cells\"")) + "  node \"pick\"\n    op = \"input\"\n    input = \"size\"\n  end\nend\n",
         "Graphs/Bricks.graph:16: the prototype has no input \"size\""},
        {body.substr(0, body.find("  input \"tint\"")) + "  input \"again\"\n    uid = 1\n  end\nend\n",
         "Graphs/Bricks.graph:7: a second input of uid 1 or name \"again\""},
        {body.substr(0, body.find("  input \"tint\"")) + "  input \"kindly\"\n    uid = 3\n    kind = 11\n  end\nend\n",
         "Graphs/Bricks.graph:9: 'kind' takes a whole number from 0 to 10"},
        {body.substr(0, body.find("    alters = [100]")) + "    alters = [7]\n  end\nend\n",
         "Graphs/Bricks.graph:1: the input \"tint\" alters no output of uid 7"},
        {body.substr(0, body.find("  output \"diffuse\"")) + "  output \"loose\"\n    uid = 100\n    node = \"nowhere\"\n  end\nend\n",
         "Graphs/Bricks.graph:30: no node \"nowhere\" before the output"},
    };
    for (const auto& c : cases)
    {
        ProceduralKit::Package package;
        std::string error;
        EXPECT_FALSE(Read(c.text, package, error)) << c.error;
        EXPECT_EQ(c.error, error);
    }
}

// The archive's package is the compiled graph; a bad graph fails the build naming its file.
TEST(GraphSourceTest, TheBuilderCompilesAnArchivesGraph)
{
    std::string pattern = ScratchPath("zolva-graph-sources-XXXXXX");
    const fs::path root = mkdtemp(pattern.data());
    WriteGraphFile(root / "Assets/ProjectSettings.txt", "build\n  scenes = [\"main.scene\"]\n  assemblies = [\"ZolvaEngine.dll\"]\nend\n"
                                                        "asset SubstanceArchive \"Bricks\"\n  graph = \"Graphs/Bricks.graph\"\nend\n");
    WriteGraphFile(root / "Assets/main.scene", "gameobject \"Camera\"\n  component Transform\n  end\nend\n");
    WriteGraphFile(root / "Assets/Graphs/Bricks.graph", kBricks);
    BundleBuildOptions options;
    options.assetsFolder = (root / "Assets").string();
    options.dataFolder = (root / "Bundle/Data").string();
    options.managedFolder = ZOLVA_MANAGED_DIR;
    options.printProgress = false;
    std::string error;
    ASSERT_TRUE(BuildBundle(options, error)) << error;

    // The folder and options stay the same, so only the graph differs between the build that
    // passes and the one that fails. The message now starts with the assets folder, which the
    // label in Read does not have.
    WriteGraphFile(root / "Assets/Graphs/Bricks.graph", "prototype \"Bricks\"\n  colour = 1\nend\n");
    EXPECT_FALSE(BuildBundle(options, error));
    EXPECT_EQ(options.assetsFolder + "/Graphs/Bricks.graph:2: a prototype holds input, node and output blocks", error);
    fs::remove_all(root);
}
