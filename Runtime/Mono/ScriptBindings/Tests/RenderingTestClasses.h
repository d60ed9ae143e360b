#pragma once

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

// The texture, sprite, shader, material and renderer classes the rendering bindings reach. They
// join the class table before the scripting manager builds its class map, so their callbacks are
// registered while static initialisers run.
inline const bool g_RenderingTestClassesRegistered = [] {
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    RenderTexture::InstallClassCallbacks();
    Sprite::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    CGProgram::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    SpriteRenderer::InstallClassCallbacks();
    return true;
}();
