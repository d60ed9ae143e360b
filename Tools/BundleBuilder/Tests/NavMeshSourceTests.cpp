/*
 * Checks how navigation sources are built into a bundle, once with a good project and once with a
 * table of broken ones. The fixture writes three small text sources into a fresh temporary folder
 * and points the build options at it. The first test builds them, reads the data back through the
 * engine's own file and object managers, and loads it into the navigation manager to look at
 * tiles, links, areas and heights. The second replaces one source at a time and compares the whole
 * error message, including file and line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Tools/BundleBuilder/BundleBuilder.h"

namespace fs = std::filesystem;

namespace
{
// Creates the missing parent folders and replaces the file if it exists. The stream is a
// temporary, so the text is flushed and the file closed before the next statement, and a build
// that follows sees all of it.
void WriteNavSource(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

const char kNavProject[] =
    "build\n"
    "  scenes = [\"walk.scene\"]\n"
    "  assemblies = [\"ZolvaEngine.dll\"]\n"
    "end\n"
    "asset NavMeshData \"Ground\"\n"
    "  file = \"Navigation/Ground.navmesh\"\n"
    "  m_NavMeshParams = { tileSize = 10, walkableHeight = 2, walkableRadius = 0.5, walkableClimb = 0.4, cellSize = 0.1 }\n"
    "end\n";

// @Ground names the asset block in kNavProject. Nothing else in these sources refers to that
// asset, so this manager is what brings it into the preload list that the load test searches.
const char kNavScene[] =
    "manager NavMeshSettings\n"
    "  m_NavMeshData = @Ground\n"
    "end\n";

// Four quads over 20 x 20, one per tile of 10, a link from the first to the last, and a height
// mesh raising the ground in a ridge 0.3 high along x = 10.
const char kGround[] =
    "vertices\n"
    "  points = [(0, 0, 0), (10, 0, 0), (20, 0, 0), (0, 0, 10), (10, 0, 10), (20, 0, 10), (0, 0, 20), (10, 0, 20), (20, 0, 20)]\n"
    "end\n"
    "polygon\n"
    "  indices = [0, 3, 4, 1]\n"
    "  area = 0\n"
    "end\n"
    "polygon\n"
    "  indices = [1, 2, 5, 4]\n"
    "  area = 0\n"
    "end\n"
    "polygon\n"
    "  indices = [3, 4, 7, 6]\n"
    "  area = 0\n"
    "end\n"
    "polygon\n"
    "  indices = [4, 5, 8, 7]\n"
    "  area = 2\n"
    "end\n"
    "link\n"
    "  m_Start = (5, 0, 5)\n"
    "  m_End = (15, 0, 15)\n"
    "  m_Radius = 0.5\n"
    "  m_Area = 2\n"
    "  m_LinkDirection = 1\n"
    "end\n"
    "heightmesh\n"
    "  points = [(0, 0, 0), (10, 0.3, 0), (20, 0, 0), (0, 0, 20), (10, 0.3, 20), (20, 0, 20)]\n"
    "  triangles = [0, 3, 4, 0, 4, 1, 1, 4, 5, 1, 5, 2]\n"
    "end\n";

// Gives each test its own source tree and build options. gtest makes a new fixture object per
// test, so a file broken by one test is not seen by another.
class NavMeshSourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters in place, so it needs a writable
        // buffer, and m_Root copies the result before the buffer goes away.
        std::string pattern = ScratchPath("zolva-navmesh-sources-XXXXXX");
        m_Root = mkdtemp(pattern.data());
        WriteSources();
        m_Options.assetsFolder = (m_Root / "Assets").string();
        m_Options.dataFolder = (m_Root / "Bundle/Data").string();
        m_Options.managedFolder = ZOLVA_MANAGED_DIR;
        m_Options.printProgress = false;
    }
    void TearDown() override { fs::remove_all(m_Root); }

    // Also called inside the loop of error cases, to put back good sources over the file that the
    // previous case broke.
    void WriteSources()
    {
        WriteNavSource(m_Root / "Assets/ProjectSettings.txt", kNavProject);
        WriteNavSource(m_Root / "Assets/walk.scene", kNavScene);
        // The first quad of kGround runs round its corners the opposite way from the other three,
        // and the test below expects all four to load and link, so both orders have to be
        // accepted.
        WriteNavSource(m_Root / "Assets/Navigation/Ground.navmesh", kGround);
    }

    fs::path m_Root;
    BundleBuildOptions m_Options;
};

// Walks the polygon's chain of links, which ends where linkAt gives null, and counts those that
// lead into another tile. Empty refs and off-mesh connections are left out, so the link from the
// first quad to the last does not add to the border count.
int LinksToOtherTiles(const NavMesh& mesh, NavMeshPolyRef ref)
{
    const MeshTile* own = mesh.tileByRef(ref);
    int count = 0;
    for (const NavMeshLink* link = mesh.firstLinkOf(ref); link != nullptr; link = mesh.linkAt(link->next))
    {
        if (link->ref != 0 && !NavIsConnectionRef(link->ref) && mesh.tileByRef(link->ref) != own)
            ++count;
    }
    return count;
}
} // namespace

// The tiles the builder cut load into the mesh and link across both borders.
TEST_F(NavMeshSourceTest, TwoByTwoTilesLinkAcrossTheirBorders)
{
    std::string error;
    ASSERT_TRUE(BuildBundle(m_Options, error)) << error;

    // The bundle files are opened by bare name below, relative to the data folder. The previous
    // directory is kept and put back at the end because later tests run in the same process.
    const std::string previousDirectory = SetCurrentDirectory(m_Options.dataFolder);
    CreateAsyncReadManager();
    PersistentManager* manager = CreatePathNamePersistentManager();
    // Maps the name under which the built-in resources are referenced to the file in the data
    // folder, before any object is resolved.
    manager->AddPathRemap("library/zolva default resources", (m_Options.dataFolder + "/" + kBuiltinResourcesFileName).c_str());
    {
        auto* preload = static_cast<PreloadData*>(PPtr<Object>(manager->GetInstanceIDForPath("sharedassets0.assets", 1)).Resolve());
        ASSERT_NE(preload, nullptr);
        NavMeshData* data = nullptr;
        // The preload list may hold other assets and pointers that resolve to nothing, so the data
        // is picked out by class ID.
        for (const PPtr<Object>& asset : preload->m_Assets)
        {
            if (Object* object = asset.Resolve(); object != nullptr && object->GetClassID() == kNavMeshDataClassID)
                data = static_cast<NavMeshData*>(object);
        }
        ASSERT_NE(data, nullptr) << "the scene's settings preload the data";
        EXPECT_EQ(data->GetNavMeshTiles().size(), 4u);
        EXPECT_FLOAT_EQ(data->GetNavMeshParams().tileSize, 10.0f);
        ASSERT_EQ(data->GetOffMeshLinks().size(), 1u);
        EXPECT_EQ(data->GetOffMeshLinks()[0].m_Area, 2);

        // The builder's engine made the manager with the classes.
        NavMeshManager* navigation = GetNavMeshManager();
        ASSERT_NE(navigation, nullptr);
        // LoadData returns the number of the loaded surface, and the same 1 is the key used with
        // GetSurfaces below.
        ASSERT_EQ(navigation->LoadData(*data), 1);
        const NavMesh& mesh = *navigation->GetNavMesh();
        EXPECT_EQ(mesh.tileCount(), 4);
        for (int y = 0; y < 2; ++y)
        {
            // In a 2 x 2 grid each tile shares an edge with two others and touches the diagonal
            // one only at a corner, hence 2 links. The tile's ref is passed where a polygon's ref
            // is taken, which suffices here as each tile holds one quad.
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(LinksToOtherTiles(mesh, mesh.tileRefAt(x, y, 1)), 2) << "tile " << x << ", " << y;
        }
        // The quad with area = 2 covers x and z from 10 to 20, which is tile (1, 1).
        EXPECT_EQ(mesh.polyArea(mesh.tileRefAt(1, 1, 1)), 2);
        EXPECT_EQ(navigation->GetSurfaces().at(1).connections.size(), 1u);

        // The height mesh: one leaf of its four triangles, its bounds, and the ridge's heights.
        ASSERT_EQ(data->GetHeightMeshes().size(), 1u);
        const HeightMeshData& heights = data->GetHeightMeshes()[0];
        ASSERT_EQ(heights.m_Nodes.size(), 1u);
        EXPECT_EQ(heights.m_Nodes[0].i, 0);
        EXPECT_EQ(heights.m_Nodes[0].n, 4);
        EXPECT_FLOAT_EQ(heights.m_Nodes[0].max.y, 0.3f);
        EXPECT_FLOAT_EQ(heights.m_Bounds.m_Center.x, 10.0f);
        // The ridge falls evenly from 0.3 at x = 10 to 0 at x = 0 and x = 20: x = 5 gives 0.3 * 5
        // / 10 = 0.15 and x = 19 gives 0.3 * 1 / 10 = 0.03. The height does not depend on z, so 7
        // is arbitrary.
        for (const auto& [x, expected] : {std::pair{10.0f, 0.3f}, std::pair{5.0f, 0.15f}, std::pair{19.0f, 0.03f}})
        {
            Vector3f point(x, 0.0f, 7.0f);
            ASSERT_TRUE(navigation->GetHeightMeshQuery()->GetHeight(point)) << x;
            EXPECT_NEAR(point.y, expected, 0.011f) << x;
        }
        // The manager lets go of the data before the loop below destroys the object that holds it.
        navigation->UnloadData(*data);

        // The objects are gathered first and destroyed afterwards. Only those that came from files
        // go, and they go while the persistent manager still exists.
        std::vector<Object*> loaded;
        Object::FindObjectsOfType(kObjectClassID, &loaded, false);
        for (Object* object : loaded)
        {
            if (object->IsPersistent())
                DestroySingleObject(object);
        }
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    SetCurrentDirectory(previousDirectory);
}

TEST_F(NavMeshSourceTest, BadPolygonsNameTheirFileAndLine)
{
    const std::string quad = "vertices\n  points = [(0, 0, 0), (0, 0, 5), (5, 0, 5), (5, 0, 0), (2, 0, 2), (12, 0, 5)]\nend\n";
    const struct
    {
        const char* file;
        std::string text;
        // The message from the file name on; the assets folder is put in front when it is
        // compared.
        const char* error;
    } cases[] = {
        {"Navigation/Ground.navmesh", quad + "polygon\n  indices = [0, 1, 4, 2, 3]\nend\n",
         "Navigation/Ground.navmesh:4: a polygon is convex and has an area (seen from above)"},
        {"Navigation/Ground.navmesh", quad + "polygon\n  indices = [0, 4, 2]\nend\n",
         "Navigation/Ground.navmesh:4: a polygon is convex and has an area (seen from above)"},
        {"Navigation/Ground.navmesh", quad + "polygon\n  indices = [0, 1, 9]\nend\n",
         "Navigation/Ground.navmesh:4: a polygon's index 9 is outside the vertices"},
        {"Navigation/Ground.navmesh", quad + "polygon\n  indices = [0, 1, 2]\n  area = 32\nend\n",
         "Navigation/Ground.navmesh:6: a polygon's area is a whole number from 0 to 31"},
        {"Navigation/Ground.navmesh", quad + "polygon\n  indices = [3, 2, 5]\nend\n",
         "Navigation/Ground.navmesh:4: a polygon leaves its tile (0, 0), the tile of its centroid"},
        {"Navigation/Ground.navmesh", quad + "heightmesh\n  points = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]\n  triangles = [0, 1, 3]\nend\n",
         "Navigation/Ground.navmesh:4: a height mesh's index 3 is outside its points"},
        {"Navigation/Ground.navmesh", quad + "heightmesh\n  points = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]\n  triangles = [0, 1]\nend\n",
         "Navigation/Ground.navmesh:4: a height mesh has triangles, three indices each"},
        {"Navigation/Ground.navmesh", quad + "heightmesh\n  points = [(0, 0, 0)]\n  normals = []\nend\n",
         "Navigation/Ground.navmesh:6: a height mesh gives points = [(x, y, z), ...] and triangles = [a, b, c, ...]"},
        {"ProjectSettings.txt", std::string(kNavProject) + "asset NavMeshData \"Flat\"\n  file = \"Navigation/Ground.navmesh\"\n"
                                                           "  m_NavMeshParams = { tileSize = 0, cellSize = 0.1 }\nend\n",
         "ProjectSettings.txt:11: a NavMeshData gives m_NavMeshParams = { tileSize = n, cellSize = n, ... } with both above 0"},
        {"ProjectSettings.txt", std::string(kNavProject) + "asset NavMeshData \"Fine\"\n  file = \"Navigation/Ground.navmesh\"\n"
                                                           "  m_NavMeshParams = { tileSize = 10, cellSize = 0 }\nend\n",
         "ProjectSettings.txt:11: a NavMeshData gives m_NavMeshParams = { tileSize = n, cellSize = n, ... } with both above 0"},
        {"ProjectSettings.txt", std::string(kNavProject) + "asset NavMeshData \"Tiled\"\n  file = \"Navigation/Ground.navmesh\"\n"
                                                           "  m_NavMeshParams = { tileSize = 10, cellSize = 0.1 }\n  m_NavMeshTiles = []\nend\n",
         "ProjectSettings.txt:12: 'm_NavMeshTiles' is set by the builder and cannot be given"},
    };
    for (const auto& c : cases)
    {
        WriteSources();
        WriteNavSource(m_Root / "Assets" / c.file, c.text);
        std::string error;
        EXPECT_FALSE(BuildBundle(m_Options, error)) << c.error;
        // Compares the full text rather than a part, so a wrong line number or an extra prefix
        // fails too.
        EXPECT_EQ(error, m_Options.assetsFolder + "/" + c.error);
    }
}
