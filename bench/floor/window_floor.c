/* The floor of a cold start: the least a program must do to show a window of the game's size with
 * something drawn in it. SDL2 window, software renderer, one line of SDL_ttf text, presented; then
 * "ready" on stdout. With --idle it then blocks in SDL_WaitEvent until it is told
 * to quit, the floor of an idle window.
 *
 *     window_floor WIDTH HEIGHT FONT.ttf [--idle]
 */
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT FONT.ttf [--idle]\n", argv[0]);
        return 2;
    }
    const int w = atoi(argv[1]), h = atoi(argv[2]);
    const int idle = argc > 4 && strcmp(argv[4], "--idle") == 0;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    /* The window's own pixels, not a GL texture: no GL stack loaded. */
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : NULL;
    TTF_Font* font = TTF_OpenFont(argv[3], 48);
    if (!renderer || !font) {
        fprintf(stderr, "window_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 250, 248, 239, 255);
    SDL_RenderClear(renderer);
    SDL_Color ink = {119, 110, 101, 255};
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "2048", ink);
    SDL_Texture* texture = text ? SDL_CreateTextureFromSurface(renderer, text) : NULL;
    if (texture) {
        SDL_Rect at = {w / 10, h / 10, text->w, text->h};
        SDL_RenderCopy(renderer, texture, NULL, &at);
    }
    SDL_RenderPresent(renderer);
    puts("ready");
    fflush(stdout);
    if (idle) {
        SDL_Event e;
        while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (text) SDL_FreeSurface(text);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
