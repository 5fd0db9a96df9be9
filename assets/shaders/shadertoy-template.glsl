// Shader template for GPU layers of kind ShaderToy.
//
// To play your own shader, copy this file under the assets folder and name the copy in
// a clip's params, for example:
//     { "effect": "ShaderToy", "useGpu": true,
//       "params": { "shaderPath": "shaders/my-shader.glsl" } }
// The path is relative to the assets folder (either slash works) or rooted. The file is
// reloaded within about a second when you save it, so you can edit it while the demo
// plays; a shader that does not compile prints the compiler's message and draws nothing
// until it is fixed.
//
// Write only mainImage below. Do not add a #version line, a main() or declarations of
// the uniforms or of FragColor: the player supplies them. Line n of this file is line
// n + 9 in the compiler's messages.
//
// Uniforms supplied every frame:
//   vec3  iResolution  framebuffer width and height in pixels; z is the pixel aspect ratio 1.0
//   float iTime        global playback time in seconds
//   float iTimeDelta   length of the frame step in seconds
//   int   iFrame       frames drawn since the shader was (re)loaded; restarts at 0 on reload
//   float uClipLocal   seconds since the clip started (0 at the clip start)
//   float uFlashPulse  0..1, follows the timeline's flash events
//   float uBeat        reserved for beat sync; currently always 0

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    float r = 0.5 + 0.5 * sin(iTime * 0.7 + uv.x * 6.2832);
    float g = 0.5 + 0.5 * sin(iTime * 1.1 + uv.y * 6.2832 + 2.094);
    float b = 0.5 + 0.5 * sin(iTime * 0.9 + (uv.x + uv.y) * 6.2832 + 4.189);
    // Flashes brighten the gradient (alpha included).
    fragColor = vec4(r, g, b, 1.0) * (1.0 + uFlashPulse * 0.5);
}
