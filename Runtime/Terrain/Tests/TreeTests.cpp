/*
 * Calls Tree::OnWillRenderObject by hand and checks what it leaves on the renderer: the custom
 * property block, the tree-wind flag, the billboard wind value and the tree's last wind time. The
 * fixture builds zones, wind assets, materials, trees and LOD groups, and drives two clocks, the
 * engine's time and the wind system's own. A test sets its scene up first, then draws. It must
 * step a frame between draws whenever it needs a fresh update, because a repeated draw at the same
 * time value writes nothing new.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"
#include "Runtime/Terrain/Wind/Tree.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
const FastPropertyName kWindEnabled("_WindEnabled");
const FastPropertyName kWindName("_Wind");
const FastPropertyName kWindVector("_ST_WindVector");

class TreeTest : public TerrainRendererTest
{
protected:
    // The base fixture goes first because the steps below already use its time object. The closing
    // step means every test body starts with one wind update behind it, at the system's old frame
    // time plus 10.25.
    void SetUp() override
    {
        TerrainRendererTest::SetUp();
        system = GetTreeWindSystem();
        ASSERT_NE(nullptr, system);
        // Four captured frames per second make each time->Update() advance 0.25 s, the same step
        // NextFrame adds to systemTime.
        time->SetCaptureFramerate(4);
        // Frames of its own, so that no earlier test's directional sum is cached.
        systemTime = system->GetFrameTime() + 10.0f;
        NextFrame();
    }

    // The next frame: the clock moves on and the wind system steps a quarter second.
    void NextFrame()
    {
        // Both clocks have to move together: trees stamp their updates with this time's current
        // value, while the wind system steps on systemTime.
        time->Update();
        systemTime += 0.25f;
        system->Update(systemTime);
    }

    // A material over a shader with "_WindQuality" at quality, or without the property.
    Material* MakeTreeMaterial(const float* quality)
    {
        // A null quality leaves the property out altogether, which is a different case from a
        // quality of 0. A quality of 4 is written into the shader text as 4.000000.
        const std::string properties =
            quality != nullptr ? "Properties { _WindQuality (\"Q\", Float) = " + std::to_string(*quality) + " }\n" : "";
        Shader* shader = Make<Shader>(Shader::kClassID);
        // The recording device has no programs for the shader's variants; only its properties count.
        LogCapture quiet;
        // LogCapture has to be alive before this call and stays so until the function returns, so
        // it covers the material setup as well.
        shader->SetScriptText("Shader \"Test/Tree\" {\n" + properties +
                              "SubShader { Pass { Program \"vp\" { SubProgram { \"vertex\" } } "
                              "Program \"fp\" { SubProgram { \"fragment\" } } } } }\n");
        Material* material = MakeMaterial();
        material->SetShader(shader);
        return material;
    }
    Material* MakeWindMaterial()
    {
        // Any draw that should reach the asset's wind needs a non-zero quality; with 0 the tree
        // drops its block instead.
        const float quality = 4.0f;
        return MakeTreeMaterial(&quality);
    }

    // An asset with quick transitions and oscillator k's speed k + 1 at every strength.
    SpeedTreeWindAsset* MakeAsset()
    {
        SpeedTreeWindAsset* asset = Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID);
        TreeWind& wind = asset->GetWind();
        wind.m_sParams.m_fStrengthResponse = 0.5f;
        wind.m_sParams.m_fDirectionResponse = 0.5f;
        // For example, oscillator 0 has speed 1 in all its samples and oscillator 2 has speed 3,
        // so phases advance without depending on the wind strength.
        for (int k = 0; k < kTreeWindOscillators; ++k)
            for (int j = 0; j < kTreeWindSamples; ++j)
                wind.m_sParams.m_Oscillation[k][j] = float(k + 1);
        // Runs last, once the parameters above are in place.
        asset->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return asset;
    }

    // Turbulence and radius keep their defaults here; a caller that needs another radius sets it
    // on the returned zone.
    WindZone* MakeZone(int mode, const Vector3f& position, float strength)
    {
        GameObject* object = CreateGameObject("zone", "Transform", "WindZone", nullptr);
        Keep(object);
        object->GetTransform()->SetPosition(position);
        auto* zone = static_cast<WindZone*>(object->QueryComponentExactType(WindZone::kClassID));
        zone->SetMode(mode);
        zone->SetWindMain(strength);
        // Without a pulse the wind stays at the main strength, which lets tests expect exact
        // vectors such as -2 on one axis.
        zone->SetWindPulseMagnitude(0.0f);
        return zone;
    }

    // A game object with a renderer of rendererClass, the material and a Tree naming asset.
    Tree& MakeTree(const char* name, const char* rendererClass, Material* material, SpeedTreeWindAsset* asset,
                   const Vector3f& position = Vector3f(0, 0, 0))
    {
        // The component list is variadic and must end with nullptr.
        GameObject* object = CreateGameObject(name, "Transform", rendererClass, "Tree", nullptr);
        Keep(object);
        object->GetTransform()->SetPosition(position);
        // Looked up through the base renderer class, so the same line finds a MeshRenderer or a
        // BillboardRenderer.
        auto* renderer = static_cast<Renderer*>(object->QueryComponentByType(kRendererClassID));
        // A billboard takes its material together with its mesh, while other renderers use
        // material slot 0. A null material skips both branches and leaves the renderer as created.
        if (material != nullptr && std::string(rendererClass) == "BillboardRenderer")
            static_cast<BillboardRenderer*>(renderer)->SetBatchMaterialAndMesh(material, nullptr);
        else if (material != nullptr)
        {
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
        }
        auto& tree = *static_cast<Tree*>(object->QueryComponentExactType(Tree::kClassID));
        // The asset may be null; the tree then passes on the zones' wind instead of simulating.
        tree.SetWindAsset(asset);
        return tree;
    }

    // One LOD group over the trees' renderers, in order, in one level.
    LODGroup& MakeGroup(const std::vector<Tree*>& trees)
    {
        GameObject* object = CreateGameObject("group", "Transform", "LODGroup", nullptr);
        Keep(object);
        LOD lod;
        lod.screenRelativeHeight = 0.5f;
        // Order matters: the tree listed first does the group's wind update and the later ones
        // copy from it.
        for (Tree* tree : trees)
            lod.renderers.push_back(LODRenderer{PPtr<Renderer>(&RendererOf(*tree))});
        auto& group = *static_cast<LODGroup*>(object->QueryComponentExactType(kLODGroupClassID));
        group.SetLODs({lod});
        // An index of -1 means the group is not registered yet, so it is added only in that case
        // and never twice.
        if (group.GetLODGroupIndex() == -1)
            group.AddToManager();
        // Confirms the link from renderer to group; without it each tree would act as if it stood
        // alone, and the sharing tests would check nothing.
        for (Tree* tree : trees)
            EXPECT_EQ(&group, RendererOf(*tree).GetLODGroup());
        return group;
    }

    // The tree must be alive and its game object must have a renderer, since the result is
    // dereferenced straight away. A test that destroys the tree takes this reference beforehand.
    static Renderer& RendererOf(const Tree& tree)
    {
        return *static_cast<Renderer*>(tree.GetGameObject().QueryComponentByType(kRendererClassID));
    }
    // Gives -1 both when there is no block and when the block lacks the entry. The tests write
    // only positive values there, so -1 cannot be mistaken for a stored one.
    static float EnabledOf(const Tree& tree)
    {
        const ShaderPropertyBlock* block = RendererOf(tree).GetCustomProperties();
        const float* enabled = block != nullptr ? block->GetFloat(kWindEnabled) : nullptr;
        return enabled != nullptr ? *enabled : -1.0f;
    }

    // Fetched in SetUp and only borrowed; the fixture never deletes it.
    TreeWindSystem* system = nullptr;
    // Time last handed to the wind system, kept apart from the engine clock and moved only by
    // SetUp and NextFrame.
    float systemTime = 0.0f;
};
} // namespace

TEST_F(TreeTest, TheStoredLayoutNamesTheWindAsset)
{
    Tree& tree = MakeTree("tree", "MeshRenderer", nullptr, nullptr);
    EXPECT_EQ(0x10u, tree.GetSupportedMessages());
    // Masked because the object's other components may add message bits of their own.
    EXPECT_EQ(0x10u, tree.GetGameObject().GetSupportedMessages() & 0x10u);
    const TypeTree stored = StoredTreeOf(tree, "Tree");
    const TypeTreeIterator root = stored.Root();
    EXPECT_STREQ("Tree", root.GetTypeName());
    EXPECT_STREQ("PPtr<GameObject>", root.FirstChild().GetTypeName());
    const TypeTreeIterator asset = root.FirstChild().NextSibling();
    EXPECT_STREQ("m_SpeedTreeWindAsset", asset.GetName());
    EXPECT_STREQ("PPtr<SpeedTreeWindAsset>", asset.GetTypeName());
    // The asset reference must be the last stored field; an extra one after it would change the
    // serialized layout.
    EXPECT_TRUE(asset.NextSibling().IsNull());
    EXPECT_STREQ("int", root.FindChildByPath("m_SpeedTreeWindAsset.m_FileID").GetTypeName());
    EXPECT_STREQ("SInt64", root.FindChildByPath("m_SpeedTreeWindAsset.m_PathID").GetTypeName());
    EXPECT_EQ(8, root.FindChildByPath("m_SpeedTreeWindAsset.m_PathID").GetNode()->m_ByteSize);
}

TEST_F(TreeTest, WithoutAnAssetTheZonesWindIsGivenInTheTreesLocalSpace)
{
    Tree& tree = MakeTree("tree", "MeshRenderer", nullptr, nullptr);
    tree.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, kPI / 2, 0)));
    // Plants a stale entry so that the emptying can be seen.
    RendererOf(tree).GetOrCreatePropertyBlock().AddFloat(kWindEnabled, 3.0f);

    // Without zones the block is emptied and nothing is added.
    tree.OnWillRenderObject();
    // The block is still allocated but holds no entries, unlike the asset path with an unsuitable
    // material, where the block itself goes away.
    ASSERT_NE(nullptr, RendererOf(tree).GetCustomProperties());
    EXPECT_EQ(0u, RendererOf(tree).GetCustomProperties()->GetEntries().size());
    EXPECT_FALSE(static_cast<MeshRenderer&>(RendererOf(tree)).GetTreeWind());

    // World +z, strength 2 and turbulence 1, is local -x for a tree turned a quarter about y.
    MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), 2.0f);
    tree.OnWillRenderObject();
    const ShaderPropertyBlock& block = *RendererOf(tree).GetCustomProperties();
    // A count of one also shows that the block holds nothing but the wind vector.
    ASSERT_EQ(1u, block.GetEntries().size());
    const float* wind = block.GetVector(kWindName);
    ASSERT_NE(nullptr, wind);
    EXPECT_NEAR(-2.0f, wind[0], 1e-5f);
    EXPECT_NEAR(0.0f, wind[1], 1e-5f);
    EXPECT_NEAR(0.0f, wind[2], 1e-5f);
    // The fourth component is the turbulence, which the rotation into local space leaves alone.
    EXPECT_EQ(1.0f, wind[3]);
    EXPECT_FALSE(static_cast<MeshRenderer&>(RendererOf(tree)).GetTreeWind());
}

TEST_F(TreeTest, AFirstMaterialWithoutWindQualityFreesTheBlockEveryFrame)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    const float zero = 0.0f;
    // Asset and zone are the same in all three cases, so only the material decides the outcome.
    const struct
    {
        const char* name;
        Material* material;
    } cases[] = {{"no material", nullptr}, {"no property", MakeTreeMaterial(nullptr)}, {"quality 0", MakeTreeMaterial(&zero)}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        Tree& tree = MakeTree(entry.name, "MeshRenderer", entry.material, asset);
        for (int frame = 0; frame < 2; ++frame)
        {
            // Block and flag are planted again in each frame, so a tree that cleaned up only on
            // its first draw would fail in the second.
            RendererOf(tree).GetOrCreatePropertyBlock().AddFloat(kWindEnabled, 1.0f);
            static_cast<MeshRenderer&>(RendererOf(tree)).SetTreeWind(true);
            tree.OnWillRenderObject();
            EXPECT_EQ(nullptr, RendererOf(tree).GetCustomProperties());
            // -1 is the value of a tree that has never updated its wind.
            EXPECT_EQ(-1.0f, tree.GetLastWindTime());
            EXPECT_FALSE(static_cast<MeshRenderer&>(RendererOf(tree)).GetTreeWind());
            NextFrame();
        }
    }
}

TEST_F(TreeTest, TwoRenderersOfALODGroupUpdateOncePerTimeValueTheSecondCopyingTheFirst)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    Material* material = MakeWindMaterial();
    Tree& first = MakeTree("trunk", "MeshRenderer", material, asset);
    Tree& second = MakeTree("leaves", "MeshRenderer", material, asset);
    MakeGroup({&first, &second});

    // The second renderer drawn first still has the first tree update.
    second.OnWillRenderObject();
    // Narrowed to float because the tree's stamp is compared for exact equality.
    const float now = float(time->GetCurTime());
    EXPECT_EQ(now, first.GetLastWindTime());
    // A follower never stamps itself; only the group's first tree carries the time.
    EXPECT_EQ(-1.0f, second.GetLastWindTime());
    EXPECT_EQ(1.0f, EnabledOf(first));
    EXPECT_EQ(1.0f, EnabledOf(second));
    EXPECT_TRUE(static_cast<MeshRenderer&>(RendererOf(second)).GetTreeWind());
    // Comparing hashes covers the whole block rather than the enabled entry alone.
    EXPECT_EQ(RendererOf(first).GetCustomProperties()->GetHash(), RendererOf(second).GetCustomProperties()->GetHash());

    // At the same time value nothing is written again: a mark in the first block survives and is
    // what the second copies.
    RendererOf(first).GetCustomProperties()->SetFloat(kWindEnabled, 7.0f);
    first.OnWillRenderObject();
    second.OnWillRenderObject();
    EXPECT_EQ(7.0f, EnabledOf(first));
    EXPECT_EQ(7.0f, EnabledOf(second));
    EXPECT_FALSE(static_cast<MeshRenderer&>(RendererOf(second)).GetTreeWind());

    NextFrame();
    // Only the second tree is drawn, yet the new time value makes the first one rewrite its block,
    // replacing the 7 with 1 in both.
    second.OnWillRenderObject();
    EXPECT_EQ(1.0f, EnabledOf(first));
    EXPECT_EQ(1.0f, EnabledOf(second));
    EXPECT_EQ(float(time->GetCurTime()), first.GetLastWindTime());
}

TEST_F(TreeTest, BillboardsCarryTheFirstPhaseAsTheirWindValue)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    Material* material = MakeWindMaterial();
    // Belongs to no LOD group, so it runs its own update, in contrast to the billboard below.
    Tree& alone = MakeTree("alone", "BillboardRenderer", material, asset, Vector3f(10, 0, 0));
    Tree& trunk = MakeTree("trunk", "MeshRenderer", material, asset);
    Tree& far = MakeTree("far", "BillboardRenderer", material, asset);
    MakeGroup({&trunk, &far});

    // Two frames: the first marks the shared record used, the second gathers its step.
    for (int frame = 0; frame < 3; ++frame)
    {
        alone.OnWillRenderObject();
        far.OnWillRenderObject();
        NextFrame();
    }
    // One more draw after the last step, so that the values read below belong to the current
    // frame. The trunk is never drawn directly; drawing the far billboard updates it.
    alone.OnWillRenderObject();
    far.OnWillRenderObject();

    const auto& aloneRenderer = static_cast<BillboardRenderer&>(RendererOf(alone));
    // The phase has to be above zero first, since two untouched zeros would compare equal and
    // prove nothing.
    ASSERT_GT(alone.GetWindInstance().phases[0], 0.0f);
    EXPECT_EQ(alone.GetWindInstance().phases[0], aloneRenderer.GetWindValue());
    // A billboard tree's own block has the billboard layout.
    EXPECT_EQ(4u, aloneRenderer.GetCustomProperties()->GetEntries().size());
    EXPECT_EQ(1.0f, EnabledOf(alone));

    // A billboard following the group's mesh tree takes that tree's phase and the billboard part
    // of its full block.
    const auto& farRenderer = static_cast<BillboardRenderer&>(RendererOf(far));
    ASSERT_GT(trunk.GetWindInstance().phases[0], 0.0f);
    EXPECT_EQ(trunk.GetWindInstance().phases[0], farRenderer.GetWindValue());
    EXPECT_EQ(16u, RendererOf(trunk).GetCustomProperties()->GetEntries().size());
    // Of the trunk's 16 entries only the 4 of the billboard layout are taken over.
    ASSERT_EQ(4u, farRenderer.GetCustomProperties()->GetEntries().size());
    const float* source = RendererOf(trunk).GetCustomProperties()->GetVector(kWindVector);
    const float* copied = farRenderer.GetCustomProperties()->GetVector(kWindVector);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, copied);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(source[i], copied[i]);
    // Taking over the trunk's phase does not count as an update of its own.
    EXPECT_EQ(-1.0f, far.GetLastWindTime());
}

TEST_F(TreeTest, DestroyingTheTreeReleasesItsLocalWindOnce)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    // The centre lies one unit below the first tree, so the trees are 1 and about 1.41 away, both
    // well inside the radius of 50. Each gets a local wind of its own from it.
    MakeZone(WindZone::kSpherical, Vector3f(0, -1, 0), 1.0f)->SetRadius(50.0f);
    Material* material = MakeWindMaterial();
    Tree& leaving = MakeTree("leaving", "MeshRenderer", material, asset);
    Tree& staying = MakeTree("staying", "MeshRenderer", material, asset, Vector3f(1, 0, 0));
    // Counts are compared with this starting value, so local winds already in the system do not
    // matter.
    const size_t before = system->GetLocalWinds().size();
    leaving.OnWillRenderObject();
    staying.OnWillRenderObject();
    ASSERT_NE(nullptr, leaving.GetLocalWind());
    ASSERT_EQ(before + 2, system->GetLocalWinds().size());
    EXPECT_TRUE(static_cast<MeshRenderer&>(RendererOf(leaving)).GetTreeWind());

    // Both references are taken while the tree exists, because it cannot be asked for them after
    // its destruction. Destroying the component leaves its game object and renderer in place.
    GameObject& object = leaving.GetGameObject();
    auto& renderer = static_cast<MeshRenderer&>(RendererOf(leaving));
    DestroyObjectImmediately(&leaving, false);
    EXPECT_EQ(before + 1, system->GetLocalWinds().size());
    EXPECT_EQ(nullptr, renderer.GetCustomProperties());
    EXPECT_FALSE(renderer.GetTreeWind());

    // The game object going after it releases nothing more.
    DestroyObjectImmediately(&object, false);
    // A second release would lower the count to its starting value even though the other tree
    // still holds its wind.
    EXPECT_EQ(before + 1, system->GetLocalWinds().size());
    EXPECT_NE(nullptr, staying.GetLocalWind());
}
